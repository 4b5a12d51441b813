// The day on the page: a recorded day replayed from the battery panel on a
// manual clock moved forward from the clock panel, and the Day panel's chart
// of what the bar did beside the true charge; the clock's rate from its selector.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { barTag, eventually, findView } from './support/screen.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// The SpringBoard bar's step line in the Day panel: its vertices, two a level.
async function chartSteps(page) {
  return page.evaluate(() => {
    const steps = document.querySelector('#day svg path.bar-steps[data-process="SpringBoard"]');
    const repaints = document.querySelectorAll('#day svg .repaint[data-process="SpringBoard"]').length;
    const vertices = steps ? (steps.getAttribute('d').match(/[ML]/g) ?? []).length : 0;
    return { vertices, repaints, charge: document.querySelector('#day svg .charge') !== null };
  });
}

test('a replayed hour: the Day panel draws a step for each repaint of the bar', async (t) => {
  // A thousand units, so the bar sees every hundredth of the recording.
  const device = await LiveDevice.start({ battery: { current: 500, max: 1000 }, defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const readBar = async () => findView(await device.views('SpringBoard'), (view) => view.tag === barTag);
  await eventually(async () => (await readBar())?.drawCount >= 1, 'the bar drawn');
  await eventually(async () => (await chartSteps(page)).vertices >= 2, 'the first level in the Day panel');

  await eventually(async () => (await page.locator('#replay-recording option').count()) >= 3, 'the recordings offered');
  await page.selectOption('#replay-recording', 'working-day.dat');
  await page.click('#battery-replay-form button[type="submit"]');
  await eventually(async () => (await page.locator('#battery-model').innerText()) === 'replaying working-day.dat', 'the replay shown');
  assert.equal((await device.state()).batteryModel.kind, 'replay');

  // An hour, five minutes at a time, as the panel's button moves it.
  for (let move = 1; move <= 12; ++move) {
    await page.click('button[data-advance="300"]');
    await eventually(async () => (await device.state()).clock === 300 * move, `the clock at ${300 * move} s`);
  }
  const { drawCount } = await readBar();
  assert.ok(drawCount > 5, `the hour moved the bar (${drawCount} drawings)`);
  const shown = await eventually(async () => {
    const chart = await chartSteps(page);
    return chart.vertices === 2 * drawCount && chart;
  }, `${drawCount} steps in the Day panel`);
  assert.equal(shown.repaints, drawCount);
  assert.ok(shown.charge, 'the true charge drawn');
  assert.equal((await readBar()).drawCount, drawCount, 'nothing drew the bar meanwhile');
  assert.deepEqual(page.pageErrors, []);
});

test('the battery panel sets a model and the clock panel runs the clock at a chosen rate', async (t) => {
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const model = async () => (await device.state()).batteryModel;
  for (const [button, kind, shown] of [
    ['#battery-charge', 'charge', 'charging at 30 % an hour'],
    ['#battery-discharge', 'discharge', 'discharging at 30 % an hour'],
    ['#battery-hold', 'hold', 'holding its charge'],
  ]) {
    await page.fill('#model-rate', '30');
    await page.click(button);
    await eventually(async () => (await model())?.kind === kind, `the battery's model: ${kind}`);
    await eventually(async () => (await page.locator('#battery-model').innerText()) === shown, `"${shown}" shown`);
  }
  assert.equal((await model()).rate, undefined, 'a hold has no rate');

  await page.selectOption('#clock-rate', '3600');
  await eventually(async () => (await device.state()).clockMode === '3600x', 'the clock at 3600x');
  await eventually(async () => (await device.state()).clock > 600, 'the clock running');
  await page.selectOption('#clock-rate', 'manual');
  await eventually(async () => (await device.state()).clockMode === 'manual', 'the clock manual again');
  const { clock } = await device.state();
  await page.waitForTimeout(300);
  assert.equal((await device.state()).clock, clock);
  await eventually(async () => (await page.locator('#clock-rate').inputValue()) === 'manual', 'the selector shows manual');
  assert.deepEqual(page.pageErrors, []);
});
