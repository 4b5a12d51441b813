// Reads the screen updates that the device's stream sends as binary messages,
// and makes each rectangle into an image for the canvas: ImageData for
// putImageData, or an ImageBitmap for drawImage. The layout, all
// numbers little-endian (the server writes it in ScreenUpdateMessage.h):
//
//   offset  size  field
//   0       1     format: 1
//   1       1     reserved
//   2       2     tile count
//   4       2     screen width in pixels
//   6       2     screen height in pixels
//   8       8     sequence: the screen's sequence the update brings the page to
//   16            the tiles, one after the other:
//     0     2     x, from the screen's left edge
//     2     2     y, from its top
//     4     2     width
//     6     2     height
//     8     1     encoding: 0 raw, 1 PNG
//     9     3     reserved
//     12    4     byte count of the data that follows
//     16          the data: raw, straight RGBA, rows of width * 4 bytes, top row
//                 first; or a PNG of those pixels
export class ScreenUpdateReader {
  static format = 1;
  static headerSize = 16;
  static tileHeaderSize = 16;

  // {sequence, width, height, tiles: [{x, y, width, height, encoding, data}]};
  // throws on a message that does not hold an update.
  static read(buffer) {
    const view = new DataView(buffer);
    if (buffer.byteLength < ScreenUpdateReader.headerSize || view.getUint8(0) !== ScreenUpdateReader.format)
      throw new Error('not a screen update');
    const count = view.getUint16(2, true);
    const update = {
      width: view.getUint16(4, true),
      height: view.getUint16(6, true),
      sequence: Number(view.getBigUint64(8, true)),
      tiles: [],
    };
    let offset = ScreenUpdateReader.headerSize;
    for (let i = 0; i < count; ++i) {
      if (offset + ScreenUpdateReader.tileHeaderSize > buffer.byteLength) throw new Error('a screen update cut short');
      const tile = {
        x: view.getUint16(offset, true),
        y: view.getUint16(offset + 2, true),
        width: view.getUint16(offset + 4, true),
        height: view.getUint16(offset + 6, true),
        encoding: view.getUint8(offset + 8),
      };
      const length = view.getUint32(offset + 12, true);
      offset += ScreenUpdateReader.tileHeaderSize;
      if (offset + length > buffer.byteLength) throw new Error('a screen update cut short');
      tile.data = new Uint8Array(buffer, offset, length);
      offset += length;
      update.tiles.push(tile);
    }
    return update;
  }

  // The tile's pixels: raw ones as ImageData, a PNG decoded (off the page's
  // main thread) as an ImageBitmap.
  static async image(tile) {
    if (tile.encoding === 1) {
      const bitmap = await createImageBitmap(new Blob([tile.data], { type: 'image/png' }), { colorSpaceConversion: 'none' });
      if (bitmap.width !== tile.width || bitmap.height !== tile.height) throw new Error('a screen tile of the wrong size');
      return bitmap;
    }
    if (tile.encoding !== 0) throw new Error(`a screen tile in an unknown encoding (${tile.encoding})`);
    const bytes = tile.data;
    if (bytes.byteLength !== tile.width * tile.height * 4) throw new Error('a screen tile of the wrong size');
    return new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.byteLength), tile.width, tile.height);
  }
}
