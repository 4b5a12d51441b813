// The Flows panel's Record and Stop: what a person does on the page comes out
// as a flow file, taps by the text under the finger (a point where there is
// none), the Settings app's switches as toggles, and the buttons as their steps.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice, simulator } from './support/LiveDevice.mjs';
import { center, drag, eventually, findView, tap } from './support/screen.mjs';
import { shown, tapText } from './support/steps.mjs';

// The page knows which application is in front before the test taps it, as a
// person sees the screen before touching it: the recorder resolves a tap
// against the view tree of the application the page shows in front.
async function tapTextShown(page, device, processName, text) {
  await eventually(async () => (await page.locator('#foreground').innerText()) === `front: ${processName}`,
    `${processName} in front on the page`);
  await tapText(page, device, processName, text);
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

test('Record turns taps, a switch, a drag and the buttons into a flow, and Stop offers its YAML', async (t) => {
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);

  await page.click('#flow-record');
  assert.equal(await page.locator('#flow-record').innerText(), 'Stop');
  await tapTextShown(page, device, 'SpringBoard', 'Settings');
  await tapTextShown(page, device, 'Preferences', 'Quorvel');
  const toggle = await eventually(async () => findView(await device.views('Preferences'), (view) => view.class === 'UISwitch'), 'the switch');
  await tap(page, center(toggle));
  await eventually(async () => (await device.settings())?.enabled === false, 'the bar turned off');
  await page.click('#home');
  await eventually(async () => (await device.state()).foreground === 'SpringBoard', 'the home screen in front');
  await tap(page, { x: 160, y: 500 }); // nothing shows a text there
  await drag(page, { x: 40, y: 400 }, { x: 200, y: 420 }, 5);
  await page.click('text=+5 min');
  await eventually(async () => (await device.state()).clock === 300, 'the clock moved');
  await page.click('#rotate');
  await eventually(async () => (await device.state()).orientation === 'landscape', 'the screen turned');
  await page.click('#flow-record');

  const yaml = page.locator('#flow-yaml');
  await yaml.waitFor({ state: 'visible' });
  const text = await yaml.innerText();
  // Chromium joins pointer moves that come within one frame, so a drag's
  // moves on the page are at most those the mouse made.
  const lines = text.trim().split('\n');
  const dragLine = lines.findIndex((line) => line.startsWith('  - drag: '));
  assert.match(lines[dragLine], /^  - drag: \{"from":\[40,400\],"to":\[200,420\],"steps":[1-5]\}$/);
  lines[dragLine] = '  - drag: (checked above)';
  assert.match(lines[4], /^  time: "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d"$/);
  assert.deepEqual(lines, [
    'name: Recorded on the page',
    'device:',
    '  model: "small"',
    '  clock: "manual"',
    text.split('\n')[4],
    '  battery: {"current":57,"max":100,"status":"Discharging"}',
    '  defaults: {"enabled":true}',
    'steps:',
    '  - tapOn: "Settings"',
    '  - tapOn: "Quorvel"',
    '  - toggle: "enabled"',
    '  - home',
    '  - tapOn: {"point":[160,500]}',
    '  - drag: (checked above)',
    '  - clock: {"advance":300}',
    '  - rotate: "landscape"',
  ]);
  assert.equal(await page.locator('#flow-status').innerText(), '8 steps');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#flow-file')]);
  assert.equal(download.suggestedFilename(), 'recorded.yaml');
  assert.equal(readFileSync(await download.path(), 'utf8'), `${text.trim()}\n`);
  assert.deepEqual(page.pageErrors, []);
});

// The pixels of two PNG pictures, decoded by the browser: how many differ,
// or null when their sizes do.
function differentPixels(page, a, b) {
  return page.evaluate(async ([first, second]) => {
    const decode = async (base64) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [x, y] = [await decode(first), await decode(second)];
    if (x.width !== y.width || x.height !== y.height) return null;
    let different = 0;
    for (let i = 0; i < x.data.length; i += 4)
      if (x.data[i] !== y.data[i] || x.data[i + 1] !== y.data[i + 1] || x.data[i + 2] !== y.data[i + 2] || x.data[i + 3] !== y.data[i + 3])
        different += 1;
    return different;
  }, [a.toString('base64'), b.toString('base64')]);
}

test('a flow recorded on the page ends on the same screen, pixel for pixel, on a fresh device, and Run shows each step', async (t) => {
  const folder = mkdtempSync(path.join(tmpdir(), 'quorvel-flow-replay-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const recorded = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => recorded.stop());
  const page = await openDevicePage(browser, recorded);

  await page.click('text=+5 min');
  await eventually(async () => (await page.locator('#clock-seconds').innerText()).startsWith('300 s since start'),
    'the clock moved');
  await page.click('#flow-record');
  await tapTextShown(page, recorded, 'SpringBoard', 'Settings');
  await tapTextShown(page, recorded, 'Preferences', 'Quorvel');
  const toggle = await eventually(async () => findView(await recorded.views('Preferences'), (view) => view.class === 'UISwitch'), 'the switch');
  await tap(page, center(toggle));
  await eventually(async () => (await recorded.settings())?.enabled === false, 'the bar turned off');
  await page.click('text=+1 h');
  await eventually(async () => (await recorded.state()).clock === 3900, 'the clock moved');
  await page.click('#flow-record');
  await page.locator('#flow-yaml').waitFor({ state: 'visible' });
  const flow = await page.locator('#flow-yaml').innerText();
  assert.match(flow, /  - toggle: "enabled"\n  - clock: \{"advance":3600\}\n$/);
  const seen = await recorded.bytes('/api/screen.png');

  // Replayed by the flow verb on a fresh device made from its device block.
  const file = path.join(folder, 'recorded.yaml');
  writeFileSync(file, `${flow.trim()}\n  - takeScreenshot: end\n`);
  const artifacts = path.join(folder, 'out');
  // A failed replay shows the flow's own lines: which step, and why.
  await promisify(execFile)(simulator, ['flow', '--artifacts', artifacts, file]).catch((error) => {
    throw new Error(`${error.message}${error.stdout}\n${flow}`);
  });
  const replayed = readFileSync(path.join(artifacts, 'recorded', 'end.png'));
  assert.equal(await differentPixels(page, seen, replayed), 0, 'the replay ends on the screen the page showed');

  // Run on the page of another device: each step's result as it goes.
  const other = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => other.stop());
  const runner = await openDevicePage(browser, other);
  await runner.setInputFiles('#flow-run', { name: 'recorded.yaml', mimeType: 'text/yaml', buffer: Buffer.from(flow) });
  await eventually(async () => (await runner.locator('#flow-run-status').innerText()).startsWith('Recorded on the page: passed'),
    'the flow passed on the page');
  const steps = await runner.locator('#flow-results li').allInnerTexts();
  assert.deepEqual(steps.map((step) => step.replace(/^ok +\d+\.\d\d s /, '')), [
    'tapOn: Settings', 'tapOn: Quorvel', 'toggle: enabled', 'clock: {advance: 3600}',
  ]);
  assert.equal((await other.settings())?.enabled, false);
  assert.equal((await other.state()).foreground, 'Preferences');
  assert.deepEqual(page.pageErrors, []);
  assert.deepEqual(runner.pageErrors, []);
});

// The view tree is read as the finger goes down, and the tap waits for it: a
// tap that opens a page is recorded by the text it touched, not by a text of
// the page it opened, however slow the tree is to come.
test('a tap is recorded by the text under the finger when the view tree comes late', async (t) => {
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  await page.route('**/api/views?*', async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 500));
    await route.continue();
  });

  await page.click('#flow-record');
  await tapTextShown(page, device, 'SpringBoard', 'Settings');
  await tapTextShown(page, device, 'Preferences', 'Quorvel');
  await shown(device, 'Preferences', 'Enabled');
  await page.click('#flow-record');
  await page.locator('#flow-yaml').waitFor({ state: 'visible' });
  const steps = (await page.locator('#flow-yaml').innerText()).split('steps:\n')[1];
  assert.equal(steps, '  - tapOn: "Settings"\n  - tapOn: "Quorvel"\n');
  assert.deepEqual(page.pageErrors, []);
});
