// The device screen: a canvas of the model's size in points, backed by the
// model's pixels (points × scale), showing the frames the server sends. Pointer
// input on it becomes the device's touches, in screen points.
export class Screen {
  static unrelatedAfterMs = 10000;

  constructor(canvas, finger, api, onLatency) {
    this.canvas = canvas;
    this.finger = finger;
    this.context = canvas.getContext('2d');
    this.api = api;
    this.onLatency = onLatency;
    this.model = null;
    this.framesShown = 0;
    // Frame loading: at most one request in flight; a change announced meanwhile
    // loads one more frame after it, however many changes came.
    this.loading = false;
    this.stale = false;
    // Touches go out one at a time, in order; moves that pile up behind a slow
    // request are merged into the latest one.
    this.touches = [];
    this.sending = false;
    this.pointer = null;
    // For the latency readout: when the last touch ended on the page, and when
    // its "ended" went out to the server.
    this.releasedAt = null;
    this.releaseSentAt = null;
    this.listen();
  }

  setModel(model) {
    if (!model || !(model.width > 0) || !(model.height > 0) || !(model.scale > 0)) return;
    const same = this.model && ['width', 'height', 'scale'].every((key) => this.model[key] === model[key]);
    if (same) return;
    this.model = { width: model.width, height: model.height, scale: model.scale };
    this.canvas.width = Math.round(model.width * model.scale);
    this.canvas.height = Math.round(model.height * model.scale);
    this.canvas.style.width = `${model.width}px`;
    this.canvas.style.height = `${model.height}px`;
    this.changed();
  }

  // The server says the screen changed.
  changed() {
    this.stale = true;
    if (!this.loading) this.loadFrames();
  }

  async loadFrames() {
    this.loading = true;
    while (this.stale) {
      this.stale = false;
      const requestedAt = performance.now();
      const image = await this.api.screen();
      if (image) this.show(image, requestedAt);
    }
    this.loading = false;
  }

  show(image, requestedAt) {
    if (image.width !== this.canvas.width || image.height !== this.canvas.height) {
      this.canvas.width = image.width;
      this.canvas.height = image.height;
    }
    this.context.drawImage(image, 0, 0);
    image.close();
    this.framesShown += 1;
    this.canvas.dataset.frames = String(this.framesShown);
    // The first frame asked for after the release reached the server is the
    // one that shows its effect. A release that changed nothing is forgotten
    // rather than paired with some later, unrelated frame.
    if (this.releaseSentAt !== null && requestedAt >= this.releaseSentAt) {
      const latency = performance.now() - this.releasedAt;
      this.releaseSentAt = null;
      if (latency < Screen.unrelatedAfterMs) this.onLatency(latency);
    }
  }

  listen() {
    const canvas = this.canvas;
    canvas.addEventListener('pointerdown', (event) => {
      if (!event.isPrimary || event.button !== 0 || this.pointer !== null || !this.model) return;
      event.preventDefault();
      canvas.setPointerCapture(event.pointerId);
      this.pointer = event.pointerId;
      this.touch('began', event);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (event.pointerId === this.pointer) this.touch('moved', event);
    });
    canvas.addEventListener('pointerup', (event) => {
      if (event.pointerId !== this.pointer) return;
      this.releasedAt = performance.now();
      this.touch('ended', event);
      this.pointer = null;
    });
    const cancel = (event) => {
      if (event.pointerId !== this.pointer) return;
      this.touch('cancelled', event);
      this.pointer = null;
    };
    canvas.addEventListener('pointercancel', cancel);
    canvas.addEventListener('lostpointercapture', cancel);
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // A pointer position in screen points. A drag that leaves the canvas (the
  // pointer is captured) stays on the screen's edge, as a finger would.
  pointOf(event) {
    const box = this.canvas.getBoundingClientRect();
    const clamp = (value, limit) => Math.min(Math.max(value, 0), limit);
    const x = ((event.clientX - box.left) * this.model.width) / box.width;
    const y = ((event.clientY - box.top) * this.model.height) / box.height;
    const round = (value) => Math.round(value * 100) / 100;
    return {
      x: round(clamp(x, this.model.width - 0.01)),
      y: round(clamp(y, this.model.height - 0.01)),
      left: clamp(event.clientX - box.left, box.width),
      top: clamp(event.clientY - box.top, box.height),
    };
  }

  touch(phase, event) {
    const point = this.pointOf(event);
    this.showFinger(phase, point);
    const touch = { phase, x: point.x, y: point.y };
    const last = this.touches[this.touches.length - 1];
    if (phase === 'moved' && last && last.phase === 'moved') this.touches[this.touches.length - 1] = touch;
    else this.touches.push(touch);
    if (!this.sending) this.sendTouches();
  }

  // Sends the queued touches one at a time; each answer comes once the host
  // has handled its touch. The canvas says while touches are on their way, so
  // that whoever drives the page can wait until the device has seen them all.
  async sendTouches() {
    this.sending = true;
    this.canvas.dataset.sending = 'true';
    while (this.touches.length > 0) {
      const touch = this.touches.shift();
      if (touch.phase === 'ended') this.releaseSentAt = performance.now();
      await this.api.post('/api/touch', touch);
    }
    this.sending = false;
    this.canvas.dataset.sending = 'false';
  }

  showFinger(phase, point) {
    const down = phase === 'began' || phase === 'moved';
    this.finger.hidden = !down;
    if (down) this.finger.style.transform = `translate(${point.left}px, ${point.top}px)`;
  }
}
