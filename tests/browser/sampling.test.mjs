// The bar's life on a running home screen, driven from the page's battery and
// clock panels: it samples every 300 s of device time and repaints only when
// the charge moved by more than one hundredth.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { barTag, canvasRow, eventually, findView, near } from './support/screen.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// The painted strip's width in pixels: from the left edge, as long as the
// pixels keep the colour of the first one (the bar is one solid colour here).
function stripWidth(pixels) {
  const colour = pixels[1].slice(0, 3);
  let x = 1;
  while (x < pixels.length && near(pixels[x].slice(0, 3), colour, 30)) ++x;
  return x;
}

// Resolves once the page has shown no new frame for `ms`.
async function quiet(page, ms = 800) {
  let frames = await page.locator('#screen').getAttribute('data-frames');
  for (;;) {
    await page.waitForTimeout(ms);
    const now = await page.locator('#screen').getAttribute('data-frames');
    if (now === frames) return;
    frames = now;
  }
}

async function setBattery(page, { current, max }) {
  if (max !== undefined) {
    await page.fill('#maximum', String(max));
    await page.press('#maximum', 'Enter');
  }
  await page.fill('#charge', String(current));
  await eventually(async () => (await page.locator('#battery-summary').innerText()).startsWith(`${current} of `), `the battery at ${current}`);
}

async function advance(page, device, seconds) {
  const { clock } = await device.state();
  await page.fill('#advance-seconds', String(seconds));
  await page.click('#advance-form button[type="submit"]');
  await eventually(async () => Math.abs((await device.state()).clock - (clock + seconds)) < 0.5, `the clock ${seconds} s further`);
  await quiet(page);
}

test('the bar keeps its width until the 300-second sample, and ignores a move of half a hundredth', async (t) => {
  const device = await LiveDevice.start({ battery: { current: 57, max: 100 }, defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const { model } = await device.state();

  const readBar = async () => findView(await device.views('SpringBoard'), (view) => view.tag === barTag);
  const first = await eventually(readBar, 'the bar in the home screen');
  const row = Math.floor((first.frame[1] + first.frame[3] / 2) * model.scale);
  const widthPx = first.frame[2] * model.scale;
  const expectWidth = async (fraction) =>
    eventually(async () => Math.abs(stripWidth(await canvasRow(page, row)) - widthPx * fraction) <= 2, `the bar ${fraction * 100} % wide on the page`);

  assert.equal(first.lastReading, 0.57);
  await expectWidth(0.57);
  await quiet(page);
  const drawn = (await readBar()).drawCount;
  assert.ok(drawn >= 1, 'the bar was drawn');

  // 80 %, but the next sample is due only 300 s after the view was made.
  await setBattery(page, { current: 80 });
  await advance(page, device, 299);
  assert.equal((await readBar()).drawCount, drawn);
  assert.equal((await readBar()).lastReading, 0.57);
  await expectWidth(0.57);

  await advance(page, device, 1);
  await eventually(async () => (await readBar()).drawCount === drawn + 1, 'one more drawing');
  assert.equal((await readBar()).lastReading, 0.8);
  await expectWidth(0.8);

  // 0.570, then 0.575: the first is a change of 0.23 and repaints, the second
  // is half a hundredth and does not.
  await setBattery(page, { max: 1000, current: 570 });
  await advance(page, device, 300);
  await eventually(async () => (await readBar()).drawCount === drawn + 2, 'the bar drawn at 57 %');
  await expectWidth(0.57);

  await setBattery(page, { current: 575 });
  await advance(page, device, 300);
  const last = await readBar();
  assert.equal(last.drawCount, drawn + 2);
  assert.equal(last.lastReading, 0.57);
  await expectWidth(0.57);
  assert.deepEqual(page.pageErrors, []);
});
