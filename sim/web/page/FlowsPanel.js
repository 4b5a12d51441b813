// The Flows panel: Record turns what the person does on the page into a flow
// (FlowRecorder); Stop shows the flow file and offers it for download.
import { FlowRecorder } from './FlowRecorder.js';

export class FlowsPanel {
  constructor(elements, api, device) {
    this.elements = elements;
    this.api = api;
    this.device = device; // {state(), settings()}: how the device stands now
    this.recorder = new FlowRecorder(api);
    this.url = null;
    elements.record.addEventListener('click', () => this.toggle());
  }

  async toggle() {
    const { record, status, yaml, file } = this.elements;
    if (!this.recorder.recording) {
      this.recorder.start(this.device.state(), this.device.settings());
      record.textContent = 'Stop';
      record.dataset.recording = 'yes';
      status.textContent = 'recording what you do…';
      return;
    }
    const text = await this.recorder.stop();
    record.textContent = 'Record';
    record.dataset.recording = 'no';
    const steps = text.split('\n').filter((line) => line.startsWith('  - ')).length;
    status.textContent = `${steps} step${steps === 1 ? '' : 's'}`;
    yaml.textContent = text;
    yaml.hidden = false;
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = URL.createObjectURL(new Blob([text], { type: 'application/yaml' }));
    file.href = this.url;
    file.download = 'recorded.yaml';
    file.hidden = false;
  }
}
