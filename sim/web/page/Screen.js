// The device screen: a canvas of the model's size in points, backed by the
// model's pixels (points × scale), showing the screen updates the stream sends,
// rectangle by rectangle with the canvas's image calls. Pointer input on it becomes the device's touches, in
// screen points, sent on the same stream.
import { ScreenUpdateReader } from './ScreenUpdateReader.js';

export class Screen {
  static unrelatedAfterMs = 10000;
  static keptDraws = 32;
  // Animation frames that look for screen updates after the last touch settled.
  static framesAfterTouch = 30;

  constructor(canvas, finger, onLatency, onError) {
    this.canvas = canvas;
    this.finger = finger;
    this.context = canvas.getContext('2d');
    this.onLatency = onLatency;
    this.onError = onError;
    this.stream = null;
    this.connection = 0; // counts the stream's connections
    this.model = null;
    this.framesShown = 0;
    this.shown = 0; // the sequence of the last update drawn
    this.drawing = Promise.resolve(); // the update being drawn; draw never rejects
    this.draws = []; // [{sequence, at}] of the last updates drawn
    this.pointer = null;
    // Touches carry ids; the device answers them in order, and a move merged
    // into a later one is answered with it.
    this.nextId = 0;
    this.lastSent = 0;
    // The last release: when it happened, what the page showed then, and the
    // screen's sequence once the device had handled it.
    this.release = null;
    this.followingFrames = false;
    this.framesLeft = 0;
    // Told of each touch sent ({phase, x, y} in points) and of the home button.
    // When onTouch answers with a promise, the touches after it wait for that
    // promise before they go: the flow recorder reads the screen's view tree
    // as a finger goes down, and the tap must not act before it has been read.
    this.onTouch = null;
    this.touchesWaiting = []; // [{phase, point}] in the order they came
    this.touchesHeldBy = null; // the promise they wait for
    this.onHome = null;
    this.listen();
  }

  setStream(stream) {
    this.stream = stream;
  }

  setModel(model) {
    if (!model || !(model.width > 0) || !(model.height > 0) || !(model.scale > 0)) return;
    const same = this.model && ['width', 'height', 'scale'].every((key) => this.model[key] === model[key]);
    if (same) return;
    this.model = { width: model.width, height: model.height, scale: model.scale };
    const width = Math.round(model.width * model.scale), height = Math.round(model.height * model.scale);
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    this.canvas.style.width = `${model.width}px`;
    this.canvas.style.height = `${model.height}px`;
  }

  // A new connection: updates start again from a whole screen; touches sent
  // before were lost with the old one.
  reset() {
    this.connection += 1;
    this.shown = 0;
    this.setSending(false);
    this.release = null;
  }

  // Draws a screen update once those that came before it are drawn (each
  // builds on the one before), then tells the device, which keeps at most two
  // on their way.
  show(buffer) {
    const connection = this.connection;
    this.drawing = this.drawing.then(() => this.draw(buffer, connection));
    return this.drawing;
  }

  // `connection`: the one the update came on.
  async draw(buffer, connection) {
    let update = null;
    try {
      update = ScreenUpdateReader.read(buffer);
      const images = await Promise.all(update.tiles.map((tile) => ScreenUpdateReader.image(tile)));
      // An update of a connection gone by is not drawn over the new one's.
      if (connection !== this.connection) {
        images.forEach((image) => image.close?.());
        return;
      }
      if (update.width !== this.canvas.width || update.height !== this.canvas.height) {
        // The screen turned: the canvas, and the points a touch maps to, turn with it.
        if (this.model) {
          const scale = this.model.scale;
          this.setModel({ width: update.width / scale, height: update.height / scale, scale });
        }
        this.canvas.width = update.width;
        this.canvas.height = update.height;
      }
      // All of an update at once, so no picture shows half of it.
      update.tiles.forEach((tile, i) => {
        const image = images[i];
        if (image instanceof ImageData) {
          this.context.putImageData(image, tile.x, tile.y);
        } else {
          this.context.clearRect(tile.x, tile.y, tile.width, tile.height);
          this.context.drawImage(image, tile.x, tile.y);
          image.close();
        }
      });
      this.drawn(update.sequence);
    } catch (error) {
      this.onError(`screen update: ${error.message}`);
    } finally {
      // Not on a newer connection, which starts from a whole screen of its own.
      if (update && connection === this.connection) this.stream?.send({ type: 'drawn', sequence: update.sequence });
    }
  }

  drawn(sequence) {
    this.shown = sequence;
    this.draws.push({ sequence, at: performance.now() });
    if (this.draws.length > Screen.keptDraws) this.draws.shift();
    this.framesShown += 1;
    this.canvas.dataset.frames = String(this.framesShown);
    this.measure();
  }

  // The device handled a touch (or home) the page sent.
  answered(message) {
    if (message.id >= this.lastSent && this.touchesWaiting.length === 0) this.setSending(false);
    if (this.release && message.id === this.release.id) this.release.screen = Number(message.screen);
    this.measure();
  }

  // The time from the last release to the first picture drawn that shows its
  // effect: one at or past the screen's sequence once the device had handled
  // it. A release that changed nothing is forgotten rather than paired with
  // some later, unrelated picture.
  measure() {
    const release = this.release;
    if (!release || release.screen === undefined) return;
    if (!(release.screen > release.shownBefore)) {
      this.release = null;
      return;
    }
    const draw = this.draws.find((entry) => entry.sequence >= release.screen && entry.at >= release.at);
    if (!draw) return;
    this.release = null;
    const latency = draw.at - release.at;
    if (latency < Screen.unrelatedAfterMs) this.onLatency(latency);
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
    this.touchesWaiting.push({ phase, point });
    this.sendTouchesWaiting();
    // Touches held back are on their way too.
    if (this.touchesWaiting.length > 0) this.setSending(true);
  }

  sendTouchesWaiting() {
    while (!this.touchesHeldBy && this.touchesWaiting.length > 0) {
      const { phase, point } = this.touchesWaiting.shift();
      const hold = this.sendTouch(phase, point);
      if (hold instanceof Promise) {
        this.touchesHeldBy = hold;
        const release = () => {
          this.touchesHeldBy = null;
          this.sendTouchesWaiting();
        };
        hold.then(release, release);
      }
    }
  }

  // Sends one touch; answers what onTouch answered (undefined when it was not sent).
  sendTouch(phase, point) {
    const id = ++this.nextId;
    if (!this.stream?.send({ type: 'touch', id, phase, x: point.x, y: point.y })) {
      if (phase === 'began') this.onError('touch: no connection to the device; reconnecting…');
      return undefined;
    }
    this.lastSent = id;
    this.setSending(true);
    this.followFrames();
    if (phase === 'ended') this.release = { id, at: performance.now(), shownBefore: this.shown };
    return this.onTouch?.({ phase, x: point.x, y: point.y });
  }

  // While a finger is down, touches are on their way, and a moment after, each
  // animation frame takes the screen update that came since and draws it in
  // that frame: after an input event the browser holds the page's other tasks
  // back until its next rendering update, which would show the update a frame
  // later. At rest no frame is asked for.
  followFrames() {
    this.framesLeft = Screen.framesAfterTouch;
    if (this.followingFrames) return;
    this.followingFrames = true;
    const frame = () => {
      this.stream?.deliverUpdate();
      if (this.pointer !== null || this.canvas.dataset.sending === 'true') this.framesLeft = Screen.framesAfterTouch;
      this.framesLeft -= 1;
      if (this.framesLeft > 0) requestAnimationFrame(frame);
      else this.followingFrames = false;
    };
    requestAnimationFrame(frame);
  }

  // The canvas says while touches are on their way, so that whoever drives the
  // page can wait until the device has seen them all.
  setSending(sending) {
    this.canvas.dataset.sending = sending ? 'true' : 'false';
  }

  // The home button, on the same stream as the touches.
  home() {
    const id = ++this.nextId;
    if (!this.stream?.send({ type: 'home', id })) return false;
    this.lastSent = id;
    this.setSending(true);
    this.followFrames();
    this.onHome?.();
    return true;
  }

  showFinger(phase, point) {
    const down = phase === 'began' || phase === 'moved';
    this.finger.hidden = !down;
    if (down) this.finger.style.transform = `translate(${point.left}px, ${point.top}px)`;
  }
}
