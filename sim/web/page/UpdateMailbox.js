// Screen updates handed from the stream's worker to the page through memory
// they share, so that the page's animation frame finds an update the moment it
// came, without waiting for a message (see StreamWorker.js).
//
// It holds two updates, as the device has at most two on their way before the
// page says it drew the first. Int32 [0] counts the updates put in, [1] those
// the page took; update n lies in slot n % 2, whose length is at [2 + slot]
// and the connection it came on at [4 + slot]. Slot i's bytes start at offset
// 32 + i * slotBytes. The worker writes a slot only once the page took what it
// held, so a slot is never written while the page reads it.
export class UpdateMailbox {
  static slotBytes = 1024 * 1024;
  static controlBytes = 32;

  // The shared memory for one, to hand to the worker as well.
  static memory() {
    return new SharedArrayBuffer(UpdateMailbox.controlBytes + 2 * UpdateMailbox.slotBytes);
  }

  constructor(shared) {
    this.control = new Int32Array(shared, 0, 8);
    const slot = (i) => new Uint8Array(shared, UpdateMailbox.controlBytes + i * UpdateMailbox.slotBytes, UpdateMailbox.slotBytes);
    this.slots = [slot(0), slot(1)];
  }

  // The worker's side: puts an update in; false when it does not fit or both
  // slots hold updates the page has not taken.
  put(bytes, connection) {
    const put = Atomics.load(this.control, 0);
    if (bytes.length > UpdateMailbox.slotBytes || put - Atomics.load(this.control, 1) >= 2) return false;
    const slot = put % 2;
    this.slots[slot].set(bytes);
    Atomics.store(this.control, 2 + slot, bytes.length);
    Atomics.store(this.control, 4 + slot, connection);
    Atomics.store(this.control, 0, put + 1);
    return true;
  }

  // The page's side: the oldest update not taken yet, as {connection, buffer}
  // (a copy); null when there is none, or it came on a connection newer than
  // `newestConnection`, which stays until the page has heard of it.
  take(newestConnection) {
    const taken = Atomics.load(this.control, 1);
    if (Atomics.load(this.control, 0) === taken) return null;
    const slot = taken % 2;
    const connection = Atomics.load(this.control, 4 + slot);
    if (connection > newestConnection) return null;
    const buffer = this.slots[slot].slice(0, Atomics.load(this.control, 2 + slot)).buffer;
    Atomics.store(this.control, 1, taken + 1);
    return { connection, buffer };
  }
}
