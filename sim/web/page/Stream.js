// The device's WebSocket (/api/stream), held by a worker (StreamWorker.js) and
// opened again by it after a drop: soon at first, then every two seconds at
// most. Text messages are JSON; binary ones are screen updates, which the
// page's animation frames take from the shared mailbox (UpdateMailbox.js) as
// soon as they are there (deliverUpdate), and which come as onUpdate
// otherwise, in the order they came either way.
import { UpdateMailbox } from './UpdateMailbox.js';

export class Stream {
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
      shared = UpdateMailbox.memory();
    this.mailbox = shared ? new UpdateMailbox(shared) : null;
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
      // The updates that found room in the mailbox came before this one.
      this.deliverUpdate();
      if (this.open && data.connection === this.connection) this.handlers.onUpdate(data.buffer);
      break;
    }
  }

  // Hands the updates waiting in the mailbox, oldest first, to onUpdate; those
  // of a connection the page no longer has are dropped.
  deliverUpdate() {
    if (!this.mailbox) return;
    for (let update; (update = this.mailbox.take(this.connection));)
      if (this.open && update.connection === this.connection) this.handlers.onUpdate(update.buffer);
  }

  // Sends a message; false when the stream is not open.
  send(message) {
    if (!this.open) return false;
    this.worker.postMessage({ kind: 'send', text: JSON.stringify(message) });
    return true;
  }
}
