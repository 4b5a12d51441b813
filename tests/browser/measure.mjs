// Measures the live device for the record (not a test: nothing is asserted):
//   - touch latency: from the release of a touch on the page to the changed
//     frame drawn on the page's canvas, for taps on the Settings app's
//     "Enabled" switch, as the page itself measures it;
//   - idle CPU: the CPU time all the device's processes use per minute of an
//     idle device, read from /proc, without a page and with one open.
//
//   node measure.mjs [--taps N] [--idle-seconds S]
import { readdirSync, readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { center, eventually, findInRow } from './support/screen.mjs';
import { tapText } from './support/steps.mjs';

const { values } = parseArgs({
  options: { taps: { type: 'string', default: '15' }, 'idle-seconds': { type: 'string', default: '60' } },
});
const taps = Number(values.taps);
const idleSeconds = Number(values['idle-seconds']);

const ticksPerSecond = 100; // USER_HZ on Linux

// pid -> { ppid, cpu ticks (user + system) } for every process on the machine.
function processTable() {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The command name is in parentheses and may hold spaces; fields follow it.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(entry), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // the process ended meanwhile
    }
  }
  return table;
}

// CPU ticks of a process and all its descendants, by pid.
function treeTicks(root) {
  const table = processTable();
  const ticks = new Map();
  const visit = (pid) => {
    ticks.set(pid, table.get(pid)?.ticks ?? 0);
    for (const [child, info] of table) if (info.ppid === pid) visit(child);
  };
  visit(root);
  return ticks;
}

async function idleCpu(device, label) {
  const root = device.child.pid;
  await new Promise((resolve) => setTimeout(resolve, 3000)); // let start-up settle
  const before = treeTicks(root);
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  const after = treeTicks(root);
  let used = 0;
  for (const [pid, ticks] of after) used += ticks - (before.get(pid) ?? 0);
  const perMinute = (used / ticksPerSecond) * (60 / idleSeconds);
  console.log(`idle CPU ${label}: ${(perMinute * 1000).toFixed(0)} ms per minute over ${after.size} processes ` +
    `(${((perMinute / 60) * 100).toFixed(3)} % of one core)`);
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const device = await LiveDevice.start({ clock: 'real' });
const browser = await launchBrowser();
try {
  await idleCpu(device, 'with no page open');
  const page = await openDevicePage(browser, device);
  await page.evaluate(() => performance.setResourceTimingBufferSize(100000));
  await idleCpu(device, 'with the page open');

  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');
  const toggle = await eventually(async () => findInRow(await device.views('Preferences'), 'Enabled', 'UISwitch'), 'the Enabled switch');
  const box = await page.locator('#screen').boundingBox();
  const point = center(toggle);
  for (let i = 0; i < taps; ++i) {
    const count = await page.evaluate(() => window.quorvelPage.latenciesMs.length);
    await page.mouse.move(box.x + point.x, box.y + point.y);
    await page.mouse.down();
    await page.waitForTimeout(300); // the press's own frame comes and goes first
    await page.mouse.up();
    await page.waitForFunction((n) => window.quorvelPage.latenciesMs.length > n, count);
  }
  const latencies = await page.evaluate(() => window.quorvelPage.latenciesMs);
  const measured = latencies.slice(-taps);
  console.log(`touch to frame: median ${median(measured).toFixed(1)} ms over ${measured.length} taps ` +
    `(min ${Math.min(...measured).toFixed(1)}, max ${Math.max(...measured).toFixed(1)})`);
  // Where the time goes, from the browser's own timing of each request.
  const requests = await page.evaluate(() =>
    performance.getEntriesByType('resource').map((entry) => ({ name: entry.name, duration: entry.duration })));
  for (const route of ['/api/touch', '/api/screen.png']) {
    const durations = requests.filter((entry) => new URL(entry.name).pathname === route).map((entry) => entry.duration);
    if (durations.length) console.log(`  ${route}: median ${median(durations).toFixed(1)} ms over ${durations.length} requests`);
  }
} finally {
  await browser.close();
  await device.stop();
}
