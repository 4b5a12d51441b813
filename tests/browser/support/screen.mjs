// What a test does on the page as a user would (taps and drags on the screen's
// canvas), and how it finds things on the device's screen and reads them back.
import assert from 'node:assert/strict';

export const barTag = 6891;

// Polls `probe` until it returns something truthy; fails with `what` on timeout.
export async function eventually(probe, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function* walk(view, parents = []) {
  yield { view, parents };
  for (const child of view.subviews ?? []) yield* walk(child, [...parents, view]);
}

export function findView(tree, predicate) {
  for (const { view } of walk(tree)) if (predicate(view)) return view;
  return null;
}

// The innermost table cell (or other view) that shows `text`, and in it the
// first view of `className`: a row's switch, a stepper, a button.
export function findInRow(tree, text, className) {
  for (const { view, parents } of walk(tree)) {
    if (view.text !== text) continue;
    const row = [...parents].reverse().find((parent) => /Cell$/.test(parent.class));
    if (!row) continue;
    const found = findView(row, (candidate) => candidate.class === className);
    if (found) return found;
  }
  return null;
}

export const center = (view) => ({ x: view.frame[0] + view.frame[2] / 2, y: view.frame[1] + view.frame[3] / 2 });

// Whether a view lies wholly on a screen of the given size.
export function onScreen(view, model) {
  const [x, y, width, height] = view.frame;
  return x >= 0 && y >= 0 && x + width <= model.width && y + height <= model.height;
}

async function canvasOrigin(page) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x, y: box.y };
}

// The page sends touches one after another, each answered once the device's
// host has handled it. A step waits for the last answer, so that what the test
// reads next (views, settings) already shows the touch's effect; on a busy
// machine the touches can otherwise still be on their way.
async function touchesDelivered(page) {
  await page.waitForFunction(() => document.getElementById('screen').dataset.sending !== 'true');
}

// A tap at a point of the screen, in points.
export async function tap(page, point) {
  const origin = await canvasOrigin(page);
  await page.mouse.move(origin.x + point.x, origin.y + point.y);
  await page.mouse.down();
  await page.mouse.up();
  await touchesDelivered(page);
}

// Press at `from`, move to `to` in `steps` moves, release there.
export async function drag(page, from, to, steps = 10) {
  const origin = await canvasOrigin(page);
  await page.mouse.move(origin.x + from.x, origin.y + from.y);
  await page.mouse.down();
  await page.mouse.move(origin.x + to.x, origin.y + to.y, { steps });
  await page.mouse.up();
  await touchesDelivered(page);
}

// One row of the page's canvas as [r, g, b, a] per pixel.
export function canvasRow(page, y) {
  return page.evaluate((row) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, row, canvas.width, 1).data;
    const pixels = [];
    for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2], data[i + 3]]);
    return pixels;
  }, y);
}

// ARGB hex text as [r, g, b, a].
export function argb(text) {
  const value = parseInt(text, 16) >>> 0;
  return [(value >>> 16) & 255, (value >>> 8) & 255, value & 255, (value >>> 24) & 255];
}

export const near = (a, b, tolerance) => a.every((component, i) => Math.abs(component - b[i]) <= tolerance);
