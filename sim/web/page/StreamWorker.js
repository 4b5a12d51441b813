// The device's WebSocket (/api/stream), received on a worker's thread. After an
// input event, the browser holds the page's other tasks back until its next
// rendering update, so a screen update received on the page's main thread
// could be drawn only a frame later. Here it is received at once, and put into
// a mailbox of memory shared with the page, where the page's next animation
// frame finds it (Stream.takeUpdate); a message tells the page too, for when no
// frame is coming. Without shared memory (a page that is not cross-origin
// isolated), updates go to the page as messages.
//
// From the page: {kind: 'start', url, mailbox (a SharedArrayBuffer or null)},
// then {kind: 'send', text}.
// To the page: {kind: 'open', connection}, {kind: 'close'},
// {kind: 'text', text}, {kind: 'mailbox'} and {kind: 'update', connection, buffer}.
//
// The mailbox: Int32 [0] counts the updates put in, [1] is the length of the
// last one, [2] the connection it came on; its bytes follow at offset 16. The
// device sends the next update only once the page has drawn this one, so it is
// never written while the page reads it.
const firstRetryMs = 250;
const longestRetryMs = 2000;

let url = null;
let mailbox = null;
let socket = null;
let connection = 0;
let retryMs = firstRetryMs;

self.addEventListener('message', ({ data }) => {
  if (data.kind === 'start') {
    url = data.url;
    if (data.mailbox) mailbox = { control: new Int32Array(data.mailbox, 0, 4), bytes: new Uint8Array(data.mailbox, 16) };
    connect();
  } else if (data.kind === 'send' && socket?.readyState === WebSocket.OPEN) {
    socket.send(data.text);
  }
});

function connect() {
  const opened = new WebSocket(url);
  opened.binaryType = 'arraybuffer';
  socket = opened;
  opened.addEventListener('open', () => {
    retryMs = firstRetryMs;
    connection += 1;
    self.postMessage({ kind: 'open', connection });
  });
  opened.addEventListener('message', (event) => {
    if (typeof event.data === 'string') {
      self.postMessage({ kind: 'text', text: event.data });
      return;
    }
    const bytes = new Uint8Array(event.data);
    if (mailbox && bytes.length <= mailbox.bytes.length) {
      mailbox.bytes.set(bytes);
      Atomics.store(mailbox.control, 1, bytes.length);
      Atomics.store(mailbox.control, 2, connection);
      Atomics.add(mailbox.control, 0, 1);
      self.postMessage({ kind: 'mailbox' });
    } else {
      self.postMessage({ kind: 'update', connection, buffer: event.data }, [event.data]);
    }
  });
  opened.addEventListener('close', () => {
    self.postMessage({ kind: 'close' });
    setTimeout(connect, retryMs);
    retryMs = Math.min(retryMs * 2, longestRetryMs);
  });
}
