// The whole road as a user lives it on the page: Settings from the home screen,
// Quorvel's page, the bar on, two colours from the wheel, the gradient on, back,
// Respring; then the new home screen draws the chosen gradient.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { argb, barTag, canvasRow, center, drag, eventually, findInRow, findView, near, tap } from './support/screen.mjs';
import { scrollTo, settingsRow, tapText } from './support/steps.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const processNamed = (state, name) => state.processes.find((candidate) => candidate.name === name);

test('a user turns the bar on, picks a gradient, resprings, and the home screen shows it', async (t) => {
  const device = await LiveDevice.start({ battery: { current: 57, max: 100 } });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const first = processNamed(await device.state(), 'SpringBoard');
  assert.ok(first.pid > 0);

  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');

  // The bar on: the switch in the "Enabled" row; the page's settings panel shows the file change.
  const enabled = await eventually(async () => findInRow(await device.views('Preferences'), 'Enabled', 'UISwitch'), 'the Enabled switch');
  await tap(page, center(enabled));
  await eventually(async () => /true/.test((await settingsRow(page, 'enabled')) ?? ''), 'enabled = true in the settings panel');

  await tapText(page, device, 'Preferences', 'Bar colours');
  const wheel = await eventually(async () => findView(await device.views('Preferences'), (view) => view.class === 'ColorWheelView'), 'the colour wheel');
  const [wx, wy, ww, wh] = wheel.frame;
  const radius = Math.min(ww, wh) / 2;
  const middle = { x: wx + ww / 2, y: wy + wh / 2 };

  // Full: drag from the wheel's middle out to near its right edge; empty: a drag to its lower left.
  await drag(page, middle, { x: middle.x + radius * 0.9, y: middle.y });
  await tap(page, center(await scrollTo(page, device, 'Set as full colour')));
  const fullColor = await eventually(async () => (await device.settings())?.fullColor, 'fullColor stored');

  const again = center(await scrollTo(page, device, (view) => view.class === 'ColorWheelView'));
  await drag(page, again, { x: again.x - radius * 0.6, y: again.y + radius * 0.6 });
  await tap(page, center(await scrollTo(page, device, 'Set as empty colour')));
  const emptyColor = await eventually(async () => (await device.settings())?.emptyColor, 'emptyColor stored');
  assert.notEqual(fullColor, emptyColor, 'the two drags picked different colours');

  await scrollTo(page, device, 'Use gradient');
  const gradient = findInRow(await device.views('Preferences'), 'Use gradient', 'UISwitch');
  await tap(page, center(gradient));
  await eventually(async () => /true/.test((await settingsRow(page, 'useGradient')) ?? ''), 'useGradient = true in the settings panel');

  // Back to Quorvel's page, then Respring.
  // The navigation bar's back button, titled after the page it leads back to.
  const showsQuorvel = (view) => view.text === 'Quorvel' || findView(view, (inner) => inner.text === 'Quorvel');
  const back = await eventually(
    async () => findView(await device.views('Preferences'), (view) => /Button/.test(view.class) && view.frame[1] < 64 && showsQuorvel(view)),
    'the back button',
  );
  await tap(page, center(back));
  await tap(page, center(await scrollTo(page, device, 'Respring')));

  const second = await eventually(async () => {
    const now = processNamed(await device.state(), 'SpringBoard');
    return now.pid > 0 && now.pid !== first.pid ? now : null;
  }, 'a new SpringBoard');
  assert.equal(second.starts, first.starts + 1);
  await eventually(async () => page.locator(`#processes tr[data-process="SpringBoard"][data-pid="${second.pid}"]`).count(), 'the new pid on the page');

  // The home screen in front: its status bar shows the gradient from the empty
  // colour at the left edge towards the full colour at the right edge, over 57 %.
  await page.click('#home');
  const { model } = await device.state();
  const bar = await eventually(async () => {
    const state = await device.state();
    if (state.foreground !== 'SpringBoard') return null;
    return findView(await device.views('SpringBoard'), (view) => view.tag === barTag);
  }, 'the bar in the new home screen');
  const [, barY, barWidth, barHeight] = bar.frame;
  const row = Math.floor((barY + barHeight / 2) * model.scale);
  const widthPx = barWidth * model.scale;
  const filledPx = Math.round(widthPx * 0.57);
  const empty = argb(emptyColor), full = argb(fullColor);
  const expected = (x) => empty.map((e, i) => e + ((full[i] - e) * (x + 0.5)) / widthPx);

  await eventually(async () => {
    const pixels = await canvasRow(page, row);
    // Inside the strip the gradient; past it, none of the bar's colours.
    const inside = [2, filledPx / 4, filledPx / 2, (3 * filledPx) / 4, filledPx - 3].map(Math.floor);
    const outside = [filledPx + 3, Math.floor((filledPx + widthPx) / 2)];
    return inside.every((x) => near(pixels[x].slice(0, 3), expected(x).slice(0, 3), 8)) &&
      outside.every((x) => !near(pixels[x].slice(0, 3), expected(x).slice(0, 3), 24));
  }, `the gradient from ${emptyColor} to ${fullColor} over 57 % of the bar on the page's canvas`);
  assert.deepEqual(page.pageErrors, []);
});
