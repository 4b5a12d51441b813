// The Flows panel's Record and Stop: what a person does on the page comes out
// as a flow file, taps by the text under the finger (a point where there is
// none), the Settings app's switches as toggles, and the buttons as their steps.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { center, drag, eventually, findView, tap } from './support/screen.mjs';
import { tapText } from './support/steps.mjs';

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
  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');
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
  assert.deepEqual(text.trim().split('\n'), [
    'name: Recorded on the page',
    'device:',
    '  model: "small"',
    '  clock: "manual"',
    '  battery: {"current":57,"max":100,"status":"Discharging"}',
    '  defaults: {"enabled":true}',
    'steps:',
    '  - tapOn: "Settings"',
    '  - tapOn: "Quorvel"',
    '  - toggle: "enabled"',
    '  - home',
    '  - tapOn: {"point":[160,500]}',
    '  - drag: {"from":[40,400],"to":[200,420],"steps":5}',
    '  - clock: {"advance":300}',
    '  - rotate: "landscape"',
  ]);
  assert.equal(await page.locator('#flow-status').innerText(), '8 steps');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#flow-file')]);
  assert.equal(download.suggestedFilename(), 'recorded.yaml');
  assert.equal(readFileSync(await download.path(), 'utf8'), `${text.trim()}\n`);
  assert.deepEqual(page.pageErrors, []);
});
