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
// picker (which keeps touches for itself), until the view that `matches`
// (or that shows `text`) is wholly on screen; gives that view.
export async function scrollTo(page, device, textOrMatch) {
  const matches = typeof textOrMatch === 'function' ? textOrMatch : (view) => view.text === textOrMatch;
  const { model } = await device.state();
  for (let attempt = 0; attempt < 12; ++attempt) {
    // A tap just before may still be on its way to the device.
    const { tree, target } = await eventually(async () => {
      const views = await device.views('Preferences');
      const found = findView(views, matches);
      return found && { tree: views, target: found };
    }, `${textOrMatch} on the page`);
    const table = findView(tree, (view) => view.class === 'UITableView');
    const [tx, ty, tw, th] = table.frame;
    const visibleTop = Math.max(ty, 0), visibleBottom = Math.min(ty + th, model.height);
    if (target.frame[1] >= visibleTop && target.frame[1] + target.frame[3] <= visibleBottom) return target;
    const picker = findView(tree, (view) => view.class === 'ColorPickerCell');
    const inPicker = (y) => picker && y >= picker.frame[1] && y <= picker.frame[1] + picker.frame[3];
    // The view lies below: the finger moves up, best from low down; else the other way.
    const up = target.frame[1] > visibleTop;
    const room = (y) => (up ? y - visibleTop : visibleBottom - y);
    const starts = [];
    for (let y = visibleTop + 12; y <= visibleBottom - 12; y += 16) if (!inPicker(y)) starts.push(y);
    assert.ok(starts.length > 0, 'no place on the page to drag it by');
    const startY = starts.reduce((best, y) => (room(y) > room(best) ? y : best));
    const distance = Math.max(20, Math.min(200, room(startY) - 10));
    const endY = up ? startY - distance : startY + distance;
    const x = tx + Math.min(40, tw / 4);
    await drag(page, { x, y: startY }, { x, y: endY });
  }
  assert.fail(`could not scroll ${textOrMatch} into view`);
}

// The settings panel's row for `key` as the page shows it; null while there is none.
export async function settingsRow(page, key) {
  return page.locator(`#settings tr[data-key="${key}"]`).innerText({ timeout: 500 }).catch(() => null);
}
