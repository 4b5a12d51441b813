// The device's WebSocket (/api/stream), opened again by itself after a drop:
// soon at first, then every two seconds at most. Text messages are JSON; binary
// ones are screen updates.
export class Stream {
  static firstRetryMs = 250;
  static longestRetryMs = 2000;

  constructor(path, { onOpen, onClose, onMessage, onUpdate }) {
    this.url = new URL(path, window.location.href);
    this.url.protocol = this.url.protocol === 'https:' ? 'wss:' : 'ws:';
    this.handlers = { onOpen, onClose, onMessage, onUpdate };
    this.socket = null;
    this.retryMs = Stream.firstRetryMs;
    this.connect();
  }

  get open() {
    return this.socket?.readyState === WebSocket.OPEN;
  }

  connect() {
    const socket = new WebSocket(this.url);
    socket.binaryType = 'arraybuffer';
    this.socket = socket;
    socket.addEventListener('open', () => {
      this.retryMs = Stream.firstRetryMs;
      this.handlers.onOpen();
    });
    socket.addEventListener('message', (event) => {
      if (typeof event.data !== 'string') {
        this.handlers.onUpdate(event.data);
        return;
      }
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        return;
      }
      this.handlers.onMessage(message);
    });
    socket.addEventListener('close', (event) => {
      this.handlers.onClose(event);
      setTimeout(() => this.connect(), this.retryMs);
      this.retryMs = Math.min(this.retryMs * 2, Stream.longestRetryMs);
    });
  }

  // Sends a message; false when the stream is not open.
  send(message) {
    if (!this.open) return false;
    this.socket.send(JSON.stringify(message));
    return true;
  }
}
