// Steps a user takes in the device's apps through the page, found by what the
// screen shows (the process's view tree) rather than by fixed coordinates.
import assert from 'node:assert/strict';

import { center, drag, eventually, findView, onScreen, tap } from './screen.mjs';

// The view showing `text` in the foreground process, once it is on screen.
export async function shown(device, processName, text) {
  return eventually(async () => {
    const state = await device.state();
    if (state.foreground !== processName) return null;
    const view = findView(await device.views(processName), (candidate) => candidate.text === text);
    return view && onScreen(view, state.model) ? view : null;
  }, `"${text}" on ${processName}'s screen`);
}

export async function tapText(page, device, processName, text) {
  await tap(page, center(await shown(device, processName, text)));
}

// Scrolls the Settings app's table by dragging on it, away from the colour
// picker (which keeps touches for itself), until the row showing `text` is
// wholly on screen.
export async function scrollTo(page, device, text) {
  const { model } = await device.state();
  for (let attempt = 0; attempt < 8; ++attempt) {
    const tree = await device.views('Preferences');
    const target = findView(tree, (view) => view.text === text);
    assert.ok(target, `no row "${text}" on the page`);
    const table = findView(tree, (view) => view.class === 'UITableView');
    const [tx, ty, tw, th] = table.frame;
    const visibleTop = Math.max(ty, 0), visibleBottom = Math.min(ty + th, model.height);
    if (target.frame[1] >= visibleTop && target.frame[1] + target.frame[3] <= visibleBottom) return target;
    const picker = findView(tree, (view) => view.class === 'ColorPickerCell');
    const inPicker = (y) => picker && y >= picker.frame[1] && y <= picker.frame[1] + picker.frame[3];
    const up = target.frame[1] > visibleTop; // the row lies below: move the content up
    const candidates = [visibleBottom - 12, visibleTop + 12];
    const startY = candidates.find((y) => !inPicker(y)) ?? candidates[0];
    const distance = Math.min(200, visibleBottom - visibleTop - 40);
    const endY = up ? Math.max(visibleTop + 2, startY - distance) : Math.min(visibleBottom - 2, startY + distance);
    await drag(page, { x: tx + Math.min(40, tw / 4), y: startY }, { x: tx + Math.min(40, tw / 4), y: endY });
  }
  assert.fail(`could not scroll "${text}" into view`);
}

export async function settingsRow(page, key) {
  return page.locator(`#settings tr[data-key="${key}"]`).innerText().catch(() => null);
}
