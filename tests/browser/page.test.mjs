// The page's own panels and controls against a live device: the colour page's
// sliders under a drag and the page scrolled by one beside the wheel, the
// battery and clock panels with the log, the device kind in the header, and
// errors.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { argb, barTag, canvasRow, center, drag, eventually, findView, near, tap } from './support/screen.mjs';
import { scrollTo, tapText } from './support/steps.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

test('a drag on the brightness slider, past the track\'s end and back, sets the picked colour\'s brightness', async (t) => {
  // The colour page stores only into an existing settings file.
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');
  await tapText(page, device, 'Preferences', 'Bar colours');
  const slider = await eventually(
    async () => findView(await device.views('Preferences'), (view) => view.class === 'ColorWheelBrightnessSlider'),
    'the brightness slider',
  );
  const [x, y, width, height] = slider.frame;
  const middle = y + height / 2;
  // From the thumb at the right end, out beyond the screen's left edge, then
  // back to the middle of the track: the page keeps the touch while it is
  // outside, as a finger stays on the glass.
  await drag(page, { x: x + width - 12, y: middle }, { x: -40, y: middle }, 8);
  await drag(page, { x: x + 12, y: middle }, { x: x + width / 2, y: middle }, 8);
  await tap(page, center(await scrollTo(page, device, 'Set as full colour')));
  const full = await eventually(async () => (await device.settings())?.fullColor, 'fullColor stored');
  const brightest = Math.max(...argb(full).slice(0, 3));
  assert.ok(Math.abs(brightest - 128) <= 16, `half brightness, got ${full}`);
});

test('on the colour page, a drag beside the wheel scrolls the page as a drag from a row lower down does', async (t) => {
  const device = await LiveDevice.start();
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');
  await tapText(page, device, 'Preferences', 'Bar colours');
  const pickerTop = async () =>
    findView(await device.views('Preferences'), (view) => view.class === 'ColorPickerCell')?.frame[1];
  const top = await eventually(pickerTop, 'the colour picker');
  for (const [what, from, to, shift] of [
    ['beside the wheel, up', { x: 5, y: 300 }, { x: 5, y: 120 }, -180],
    ['from a row lower down, down', { x: 160, y: 340 }, { x: 160, y: 520 }, 0],
    ['from a row lower down, up', { x: 160, y: 520 }, { x: 160, y: 340 }, -180],
  ]) {
    await drag(page, from, to);
    await eventually(async () => (await pickerTop()) === top + shift, `${what}: the picker at ${top + shift}`);
  }
  assert.deepEqual(page.pageErrors, []);
});

test('the battery and clock panels drive the device, and a failed reading shows in the log', async (t) => {
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const { model, kind } = await device.state();
  // The header names the kind of device the simulator was built as, beside the model.
  await eventually(async () => (await page.locator('#kind').innerText()) === `${kind.arch} · ${kind.pointerBits}-bit · ${kind.cgfloat}`,
    'the device kind in the header');
  const bar = await eventually(async () => findView(await device.views('SpringBoard'), (view) => view.tag === barTag), 'the bar');
  const row = Math.floor((bar.frame[1] + bar.frame[3] / 2) * model.scale);

  const since = () => page.locator('#clock-seconds').innerText();
  await page.click('text=+5 min');
  await eventually(async () => (await since()).startsWith('300 s since start'), 'the clock 300 s on');
  await page.click('text=+1 h');
  await eventually(async () => (await since()).startsWith('3900 s since start'), 'the clock 3900 s on');

  await page.click('#battery-none');
  await eventually(async () => (await device.state()).battery?.none === true, 'no battery on the device');
  await page.click('text=+5 min');
  await eventually(async () => (await page.locator('#log').innerText()).includes('Error in CFArrayGetCount'), 'the failed reading in the log panel');
  await eventually(async () => (await page.locator('#bars tr[data-process="SpringBoard"]').innerText()).includes('-1.000'), 'the reading -1 in the bar panel');
  // No bar painted: the bar's row looks as it does beyond any bar.
  await eventually(async () => {
    const pixels = await canvasRow(page, row);
    return near(pixels[4], pixels[pixels.length >> 1], 8);
  }, 'the bar gone from the screen');
  assert.deepEqual(page.pageErrors, []);
});

test('errors from the server show on the page, which goes on working', async (t) => {
  const device = await LiveDevice.start();
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);

  // A clock move the device refuses: the server's message shows, the clock stays.
  const { clock } = await device.state();
  await page.fill('#advance-seconds', '1e300');
  await page.click('#advance-form button[type="submit"]');
  await eventually(async () => (await page.locator('#errors').innerText()).includes('/api/clock'), 'the refusal on the page');
  assert.equal((await device.state()).clock, clock);
  await page.click('text=+5 min');
  await eventually(async () => (await device.state()).clock === clock + 300, 'the clock moved after the error');

  // The device gone: the page says so and keeps its controls.
  await device.stop();
  await eventually(async () => (await page.locator('#connection').getAttribute('data-state')) === 'lost', 'the lost connection shown');
  await page.click('#home');
  await eventually(async () => (await page.locator('#errors').innerText()).includes('Home: no connection'), 'the home button\'s failure shown');
  assert.deepEqual(page.pageErrors, []);
});

test('opened without the token the page says how to get in; the printed address signs it in with an HttpOnly cookie', async (t) => {
  const device = await LiveDevice.start();
  t.after(() => device.stop());
  const bare = new URL('/', device.url).href;
  const stranger = await browser.newPage();
  t.after(() => stranger.close());
  await stranger.goto(bare);
  const connection = stranger.locator('#connection');
  await eventually(async () => (await connection.getAttribute('data-state')) === 'refused', 'refused shown');
  assert.equal(await connection.innerText(), 'not signed in');
  assert.match(await stranger.locator('#errors').innerText(), /open the address that quorvel-sim run printed/);

  // Through the printed address: signed in, and the token gone from the
  // address bar and out of the page's reach.
  const page = await openDevicePage(browser, device);
  assert.equal(page.url(), bare);
  assert.equal(await page.evaluate(() => document.cookie), '');
  const cookies = await page.context().cookies();
  assert.deepEqual(
    cookies.map(({ name, value, httpOnly, sameSite }) => ({ name, value, httpOnly, sameSite })),
    [{ name: `quorvel-token-${new URL(device.url).port}`, value: device.token, httpOnly: true, sameSite: 'Strict' }],
  );
  assert.equal(await page.evaluate(async () => (await fetch('/api/state')).status), 200);
  assert.deepEqual(page.pageErrors, []);
});

test('the page reconnects by itself to a device started again once signed in there, and shows it afresh', async (t) => {
  const device = await LiveDevice.start();
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const connection = page.locator('#connection');
  assert.equal(await connection.getAttribute('data-state'), 'live');
  // The server isolates the page, so its stream's worker hands screen updates
  // over in shared memory, also across the reconnect below.
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
  assert.equal(await page.locator('#screen').getAttribute('data-delivery'), 'shared');

  // Gone: the page says it is reconnecting, and keeps trying.
  const framesBefore = Number(await page.locator('#screen').getAttribute('data-frames'));
  const ended = new Promise((resolve) => device.child.once('exit', resolve));
  device.kill('SIGINT');
  await ended;
  await eventually(async () => (await connection.innerText()) === 'reconnecting…', 'reconnecting… shown');

  // Back on the same port with a new token: the page is not signed in there
  // and says so. Signing in on another tab, through the new printed address,
  // sets the cookie for this one too: live again, a whole new screen drawn,
  // and the panels fed by the new stream.
  await page.waitForTimeout(2500); // past the longest wait between tries
  await device.restart();
  await eventually(async () => (await connection.getAttribute('data-state')) === 'refused', 'not signed in shown');
  const tab = await page.context().newPage();
  t.after(() => tab.close());
  await tab.goto(device.url);
  await eventually(async () => (await connection.getAttribute('data-state')) === 'live', 'live again');
  await eventually(
    async () => Number(await page.locator('#screen').getAttribute('data-frames')) > framesBefore,
    'a screen drawn after the reconnect',
  );
  const clock = await page.locator('#clock').innerText();
  await page.click('text=+1 h');
  await eventually(async () => (await page.locator('#clock').innerText()) !== clock, 'the clock panel moved');
  assert.deepEqual(page.pageErrors, []);
});

test('the rotate control turns the canvas, and a tap on the turned screen lands where the device shows it', async (t) => {
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const canvas = page.locator('#screen');
  await page.click('#rotate');
  await eventually(async () => (await device.state()).orientation === 'landscape', 'the device turned');
  await eventually(
    async () => (await canvas.evaluate((c) => c.width === 1136 && c.height === 640 && c.style.width === '568px')),
    'the canvas at the landscape size',
  );
  // The home screen's bar spans the turned status bar.
  const bar = await eventually(async () => findView(await device.views('SpringBoard'), (view) => view.tag === barTag), 'the bar');
  assert.equal(bar.frame[2], 568);
  await tapText(page, device, 'SpringBoard', 'Settings');
  await eventually(async () => (await device.state()).foreground === 'Preferences', 'the Settings app opened by a tap');
  await page.click('#rotate');
  await eventually(
    async () => (await canvas.evaluate((c) => c.width === 640 && c.height === 1136 && c.style.width === '320px')),
    'the canvas upright again',
  );
  assert.deepEqual(page.pageErrors, []);
});
