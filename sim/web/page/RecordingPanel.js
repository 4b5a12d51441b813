// The screen recorded on the device: Record starts a recording under the name
// given, Stop ends it, and the video the device wrote is offered as a file and
// shown in a player. The stream's "recording" events keep the panel in step
// with the device, whoever started or stopped the recording.
export class RecordingPanel {
  constructor(elements, api) {
    this.elements = elements;
    this.api = api;
    this.recording = null;
    elements.form.addEventListener('submit', (event) => {
      event.preventDefault();
      if (this.recording) this.api.post('/api/recording', { stop: true });
      else this.api.post('/api/recording', { start: elements.name.value.trim() });
    });
  }

  // {recording: NAME} while one runs; {recording: null, stopped: NAME, bytes: N} once it ended.
  render(state) {
    const { button, status, name, file, video } = this.elements;
    this.recording = typeof state?.recording === 'string' ? state.recording : null;
    button.textContent = this.recording ? 'Stop' : 'Record';
    button.dataset.recording = this.recording ? 'yes' : 'no';
    name.disabled = Boolean(this.recording);
    if (this.recording) {
      status.textContent = `recording ${this.recording}…`;
      return;
    }
    if (typeof state?.stopped !== 'string') {
      status.textContent = 'not recording';
      return;
    }
    const href = `/api/recording.webm?name=${encodeURIComponent(state.stopped)}`;
    status.textContent = `${state.stopped}.webm, ${RecordingPanel.size(Number(state.bytes))}`;
    file.href = href;
    file.download = `${state.stopped}.webm`;
    file.textContent = `${state.stopped}.webm`;
    file.hidden = false;
    video.src = href;
    video.hidden = false;
  }

  static size(bytes) {
    if (!Number.isFinite(bytes)) return '';
    return bytes < 1024 * 1024 ? `${Math.round(bytes / 1024)} KiB` : `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
  }
}
