// The Flows panel: Record turns what the person does on the page into a flow
// (FlowRecorder); Stop shows the flow file and offers it for download. Run
// sends a flow file to the device, which runs it as it stands; each step's
// result comes back as a "flow" event and is listed as it goes.
import { FlowRecorder } from './FlowRecorder.js';

export class FlowsPanel {
  constructor(elements, api, device) {
    this.elements = elements;
    this.api = api;
    this.device = device; // {state(), settings()}: how the device stands now
    this.recorder = new FlowRecorder(api);
    this.url = null;
    elements.record.addEventListener('click', () => this.toggle());
    elements.run.addEventListener('change', () => this.runChosen());
  }

  async runChosen() {
    const [chosen] = this.elements.run.files;
    if (!chosen) return;
    const text = await chosen.text();
    this.elements.run.value = '';
    await this.run(text);
  }

  // Sends the flow's text to the device; its steps follow as events (stepRan).
  async run(text) {
    const { results, runStatus } = this.elements;
    results.replaceChildren();
    runStatus.textContent = 'sending the flow…';
    const answer = await this.api.postText('/api/flow', text);
    if (!answer) runStatus.textContent = 'the device did not run the flow';
  }

  // A "flow" event: {flow, event: "started" | "step" | "ended", ...}.
  stepRan(event) {
    const { results, runStatus } = this.elements;
    if (event.event === 'started') {
      results.replaceChildren();
      runStatus.textContent = `running ${event.flow}…`;
    } else if (event.event === 'step' && event.step) {
      const step = event.step;
      const item = document.createElement('li');
      item.dataset.outcome = step.outcome;
      item.style.marginLeft = `${Number(step.depth ?? 0)}em`;
      const mark = step.outcome === 'passed' ? 'ok' : step.outcome === 'failed' ? 'FAIL' : '';
      const time = step.outcome === 'entered' ? '' : ` ${Number(step.seconds).toFixed(2)} s`;
      item.textContent = `${mark}${time} ${step.label}`.trim();
      if (step.detail) {
        const detail = document.createElement('div');
        detail.className = 'subtle';
        detail.textContent = step.detail;
        item.append(detail);
      }
      results.append(item);
    } else if (event.event === 'ended') {
      runStatus.textContent = `${event.flow}: ${event.passed ? 'passed' : 'FAILED'} in ${Number(event.seconds).toFixed(2)} s`;
      runStatus.dataset.passed = event.passed ? 'yes' : 'no';
    }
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
