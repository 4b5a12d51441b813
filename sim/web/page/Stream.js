// The device's WebSocket (/api/stream), held by a worker (StreamWorker.js) and
// opened again by it after a drop: soon at first, then every two seconds at
// most. Text messages are JSON; binary ones are screen updates, which the
// page's animation frames take from the shared mailbox as soon as they are
// there (takeUpdate), and which come as onUpdate otherwise.
export class Stream {
  static mailboxBytes = 1024 * 1024;

  constructor(path, { onOpen, onClose, onMessage, onUpdate }) {
    const url = new URL(path, window.location.href);
    url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
    this.handlers = { onOpen, onClose, onMessage, onUpdate };
    this.open = false;
    this.connection = 0;
    // Shared memory needs a cross-origin isolated page, which the device's
    // server makes it; without it, updates come as messages only.
    let shared = null;
    if (window.crossOriginIsolated && typeof SharedArrayBuffer === 'function')
      shared = new SharedArrayBuffer(16 + Stream.mailboxBytes);
    this.mailbox = shared ? { control: new Int32Array(shared, 0, 4), bytes: new Uint8Array(shared, 16) } : null;
    this.taken = 0; // the mailbox's updates taken so far
    this.worker = new Worker(new URL('./StreamWorker.js', import.meta.url), { type: 'module' });
    this.worker.addEventListener('message', ({ data }) => this.received(data));
    this.worker.postMessage({ kind: 'start', url: url.href, mailbox: shared });
  }

  // How screen updates reach the page: 'shared' memory or 'messages'.
  get delivery() {
    return this.mailbox ? 'shared' : 'messages';
  }

  received(data) {
    switch (data.kind) {
    case 'open':
      this.open = true;
      this.connection = data.connection;
      this.handlers.onOpen();
      break;
    case 'close':
      this.open = false;
      this.handlers.onClose();
      break;
    case 'text': {
      let message;
      try {
        message = JSON.parse(data.text);
      } catch {
        return;
      }
      this.handlers.onMessage(message);
      break;
    }
    case 'mailbox':
      this.deliverUpdate();
      break;
    case 'update':
      if (this.open && data.connection === this.connection) this.handlers.onUpdate(data.buffer);
      break;
    }
  }

  // The screen update waiting in the mailbox, copied out; null when there is
  // none not taken yet, or it came on a connection the page no longer has.
  takeUpdate() {
    if (!this.mailbox) return null;
    const count = Atomics.load(this.mailbox.control, 0);
    if (count === this.taken) return null;
    // One of a connection whose opening the page has not heard of yet waits for it.
    const connection = Atomics.load(this.mailbox.control, 2);
    if (connection > this.connection) return null;
    this.taken = count;
    if (!this.open || connection !== this.connection) return null;
    const length = Atomics.load(this.mailbox.control, 1);
    return this.mailbox.bytes.slice(0, length).buffer;
  }

  // Hands the waiting update, if any, to onUpdate.
  deliverUpdate() {
    const buffer = this.takeUpdate();
    if (buffer) this.handlers.onUpdate(buffer);
  }

  // Sends a message; false when the stream is not open.
  send(message) {
    if (!this.open) return false;
    this.worker.postMessage({ kind: 'send', text: JSON.stringify(message) });
    return true;
  }
}
