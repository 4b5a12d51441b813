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
// An update that finds no room in the mailbox (UpdateMailbox.js) goes as a
// message; the page takes the mailbox's first, so the order holds.
import { UpdateMailbox } from './UpdateMailbox.js';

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
    if (data.mailbox) mailbox = new UpdateMailbox(data.mailbox);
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
    if (mailbox?.put(new Uint8Array(event.data), connection)) {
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
