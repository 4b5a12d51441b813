// The day on the page: a recorded day replayed from the battery panel on a
// manual clock moved forward from the clock panel, and the Day panel's chart
// of what the bar did beside the true charge, all on the recording's time of
// day; the clock's rate from its selector; a lock from the Lock button.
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

// "H:MM" of a number of seconds since midnight.
function minuteText(seconds) {
  const ofDay = ((Math.floor(seconds) % 86400) + 86400) % 86400;
  return `${Math.floor(ofDay / 3600)}:${String(Math.floor((ofDay % 3600) / 60)).padStart(2, '0')}`;
}

// The time of day at the right end of the Day panel's chart, which ends at
// device time `end` and begins at 0: from the last label of its time axis,
// where that label stands between the plot's edges.
async function chartEndTime(page, end) {
  const axis = await page.evaluate(() => {
    const svg = document.querySelector('#day svg');
    const ticks = svg ? [...svg.querySelectorAll('text.label[text-anchor="middle"]')] : [];
    if (ticks.length === 0) return null;
    const edges = svg.querySelector('path.axis').getAttribute('d').match(/-?[\d.]+/g).map(Number);
    const last = ticks[ticks.length - 1];
    return { left: edges[0], right: edges[4], x: Number(last.getAttribute('x')), text: last.textContent };
  });
  if (!axis) return null;
  const [hours, minutes] = axis.text.split(':').map(Number);
  const tickTime = ((axis.x - axis.left) / (axis.right - axis.left)) * end;
  return minuteText(Math.round(hours * 3600 + minutes * 60 + (end - tickTime)));
}

test('after a replay from the page, the clock panel, the status bar and the day chart show its time of day', async (t) => {
  const device = await LiveDevice.start({ battery: { current: 500, max: 1000 }, defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  // The replay starts at a device time of its own, past the device's start.
  await page.click('button[data-advance="300"]');
  await eventually(async () => (await device.state()).clock === 300, 'the clock at 300 s');
  await eventually(async () => (await page.locator('#replay-recording option').count()) >= 3, 'the recordings offered');
  await page.selectOption('#replay-recording', 'working-day.dat');
  await page.click('#battery-replay-form button[type="submit"]');
  await eventually(async () => (await device.state()).batteryModel?.kind === 'replay', 'the replay running');
  await page.fill('#advance-seconds', '3700');
  await page.click('#advance-form button[type="submit"]');
  await eventually(async () => (await device.state()).clock === 4000, 'the clock at 4000 s');

  const { clock, wallClock, batteryModel } = await device.state();
  assert.equal(wallClock.epoch, batteryModel.from - 300, 'the time of day is the recording\'s from the replay on');
  const expected = minuteText(wallClock.epoch + clock + wallClock.utcOffset);
  const statusBar = async () =>
    findView(await device.views('SpringBoard'), (view) => view.class === 'UIStatusBarItemView' && view.text)?.text;
  const panel = async () => (await page.locator('#clock').innerText()).replace(/:\d\d$/, '');
  await eventually(async () => (await statusBar()) === expected, `the status bar at ${expected}`);
  await eventually(async () => (await panel()) === expected, `the clock panel at ${expected}`);
  await eventually(async () => (await chartEndTime(page, clock)) === expected, `the day chart ending at ${expected}`);
});

test('the Lock button sleeps the device an hour: the bar keeps its reading until it wakes, and the Day panel shades the lock', async (t) => {
  const device = await LiveDevice.start({ battery: { current: 900, max: 1000 }, defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  const readBar = async () => findView(await device.views('SpringBoard'), (view) => view.tag === barTag);
  await eventually(async () => (await readBar())?.drawCount >= 1, 'the bar drawn');
  await page.fill('#model-rate', '24');
  await page.click('#battery-discharge');
  await eventually(async () => (await device.state()).batteryModel?.kind === 'discharge', 'discharging');
  await page.click('button[data-advance="300"]');
  await eventually(async () => (await device.state()).clock === 300, 'the clock at 300 s');
  const before = await eventually(async () => {
    const bar = await readBar();
    return bar.drawCount >= 2 && bar;
  }, 'the sample at 300 s drawn');

  await page.selectOption('#lock-for', '3600');
  await page.click('#lock');
  const state = await eventually(async () => {
    const now = await device.state();
    return now.clock === 3900 && now;
  }, 'the clock an hour on');
  // Eleven due times passed in the dark; the bar sampled once, as it woke. The
  // home screen hears of the wake-up on its own, after the clock has moved.
  const woken = await eventually(async () => {
    const bar = await readBar();
    return bar.drawCount > before.drawCount && bar;
  }, 'the wake-up sample drawn');
  assert.equal(woken.drawCount, before.drawCount + 1);
  assert.equal(woken.lastReading, state.battery.current / state.battery.max);
  await eventually(async () => (await page.locator('#screen').getAttribute('data-locks')) === '1', 'the page saw the lock');

  // The lock and the wake-up sample reach the chart as separate changes of
  // the day: the chart is read once both are drawn.
  const chart = await eventually(async () =>
    page.evaluate(() => {
      const lock = document.querySelector('#day svg rect.locked');
      if (!lock) return null;
      const from = Number(lock.getAttribute('x')), to = from + Number(lock.getAttribute('width'));
      const samples = [...document.querySelectorAll('#day svg circle.sample[data-process="SpringBoard"]')].map((mark) =>
        Number(mark.getAttribute('cx')),
      );
      return samples.some((x) => Math.abs(x - to) < 0.01) && { from, to, samples };
    }), 'the lock shaded in the Day panel, with the wake-up sample at its end');
  assert.deepEqual(chart.samples.filter((x) => x > chart.from + 0.01 && x < chart.to - 0.01), [], 'no sample in the lock');
  assert.deepEqual(page.pageErrors, []);
});
