// Measures the live device for the record (not a test: nothing is asserted):
//   - touch latency: from the release of a tap on the Settings app's "Enabled"
//     switch to the changed pixels on the page's canvas, read on every
//     animation frame, and as the page itself measures it (to the first
//     screen update drawn that shows the tap's effect);
//   - bytes: what the stream brought the page for one such tap;
//   - frames a second shown on the page while dragging on the colour wheel;
//   - idle CPU: the CPU time all the device's processes use per minute of an
//     idle device, read from /proc, without a page and with one open.
//
//   node measure.mjs [--taps N] [--idle-seconds S] [--model small|large]
import { readdirSync, readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { center, eventually, findInRow, findView } from './support/screen.mjs';
import { tapText } from './support/steps.mjs';

const { values } = parseArgs({
  options: {
    taps: { type: 'string', default: '21' },
    'idle-seconds': { type: 'string', default: '60' },
    model: { type: 'string', default: 'small' },
  },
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

const percentile = (list, fraction) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
};
const summary = (list) =>
  `median ${percentile(list, 0.5).toFixed(1)} ms, 95th percentile ${percentile(list, 0.95).toFixed(1)} ms ` +
  `(min ${Math.min(...list).toFixed(1)}, max ${Math.max(...list).toFixed(1)}, ${list.length} taps)`;

// Watches a rectangle of the canvas (in canvas pixels) on every animation
// frame; resolves with the time from the next pointerup to the first frame
// whose pixels there differ from what they were at the release.
function installPixelProbe(page, rect) {
  return page.evaluate((box) => {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    const read = () => context.getImageData(box.x, box.y, box.width, box.height).data;
    window.pixelProbe = { results: [] };
    canvas.addEventListener('pointerup', () => {
      const releasedAt = performance.now();
      const before = read();
      const watch = () => {
        const now = read();
        for (let i = 0; i < now.length; ++i) {
          if (now[i] !== before[i]) {
            window.pixelProbe.results.push(performance.now() - releasedAt);
            return;
          }
        }
        if (performance.now() - releasedAt < 5000) requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    }, true);
  }, rect);
}

const device = await LiveDevice.start({ clock: 'real', model: values.model, defaults: [['enabled', '-bool', 'true']] });
const browser = await launchBrowser();
try {
  await idleCpu(device, 'with no page open');
  const page = await openDevicePage(browser, device);
  let received = 0;
  page.on('websocket', (socket) =>
    socket.on('framereceived', (frame) => (received += typeof frame.payload === 'string' ? Buffer.byteLength(frame.payload) : frame.payload.length)));
  // Again, so the stream opens with its bytes counted.
  await page.reload();
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) > 0);
  await idleCpu(device, 'with the page open');

  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');
  const { model } = await device.state();
  const toggle = await eventually(async () => findInRow(await device.views('Preferences'), 'Enabled', 'UISwitch'), 'the Enabled switch');
  const [tx, ty, tw, th] = toggle.frame;
  await installPixelProbe(page, {
    x: Math.floor(tx * model.scale), y: Math.floor(ty * model.scale),
    width: Math.ceil(tw * model.scale), height: Math.ceil(th * model.scale),
  });
  const box = await page.locator('#screen').boundingBox();
  const point = center(toggle);
  // A person's release comes at any moment of the display's frame. Waits of a
  // whole number of frames (300 ms is 18 at 60 Hz) would hold every release of
  // a run at one moment of the frame, and a run's figures would depend on
  // where that moment fell: each wait takes up to one frame more, at random.
  const frameMs = 1000 / 60;
  const anyMomentOfAFrame = (ms) => page.waitForTimeout(ms + Math.random() * frameMs);
  const bytes = [];
  for (let i = 0; i < taps; ++i) {
    const count = await page.evaluate(() => window.pixelProbe.results.length);
    await page.mouse.move(box.x + point.x, box.y + point.y);
    await anyMomentOfAFrame(300); // the screen at rest
    received = 0;
    await page.mouse.down();
    await anyMomentOfAFrame(300); // the press's own frame comes and goes first
    await page.mouse.up();
    await page.waitForFunction((n) => window.pixelProbe.results.length > n, count);
    await page.waitForTimeout(300);
    bytes.push(received);
  }
  const pixels = (await page.evaluate(() => window.pixelProbe.results)).slice(-taps);
  const own = (await page.evaluate(() => window.quorvelPage.latenciesMs)).slice(-taps);
  console.log(`touch release to changed pixels (read each animation frame): ${summary(pixels)}`);
  console.log(`touch release to the frame drawn, as the page measures it: ${summary(own)}`);
  console.log(`bytes the stream brought for one tap (press and release): median ${percentile(bytes, 0.5)} ` +
    `(min ${Math.min(...bytes)}, max ${Math.max(...bytes)})`);

  // The colour wheel: a drag around it for two seconds. The pointer moves
  // twice in each display frame, as a mouse reporting at 125 Hz does, without
  // waiting for each move to be handled (which would make the driver's round
  // trip the limit): at the display's own rate, timer jitter in this driver
  // leaves some frames without a move, and those could show nothing new
  // however fast the device is. The page counts, on each of its animation
  // frames, whether the screen shows a picture it did not show in the frame
  // before; two pictures drawn in one frame count once, as the eye sees them.
  await tapText(page, device, 'Preferences', 'Bar colours');
  const wheel = await eventually(async () => findView(await device.views('Preferences'), (view) => view.class === 'ColorWheelView'), 'the colour wheel');
  const [wx, wy, ww, wh] = wheel.frame;
  const cx = box.x + wx + ww / 2, cy = box.y + wy + wh / 2, radius = Math.min(ww, wh) * 0.35;
  await page.mouse.move(cx + radius, cy);
  await page.mouse.down();
  await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const count = { frames: 0, changed: 0, shown: Number(canvas.dataset.frames), first: 0, last: 0, running: true };
    window.dragCount = count;
    const tick = (time) => {
      if (!count.running) return;
      if (count.frames === 0) count.first = time;
      count.last = time;
      count.frames += 1;
      const shown = Number(canvas.dataset.frames);
      if (shown !== count.shown) count.changed += 1;
      count.shown = shown;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const started = performance.now();
  let moves = 0;
  const sent = [];
  while (performance.now() - started < 2000) {
    const angle = (moves / 80) * 2 * Math.PI;
    sent.push(page.mouse.move(cx + radius * Math.cos(angle), cy + radius * Math.sin(angle)));
    ++moves;
    await new Promise((resolve) => setTimeout(resolve, 1000 / 120));
  }
  await Promise.all(sent);
  const seconds = (performance.now() - started) / 1000;
  const count = await page.evaluate(() => {
    window.dragCount.running = false;
    return window.dragCount;
  });
  await page.mouse.up();
  const frameSeconds = (count.last - count.first) / 1000;
  console.log(`dragging on the colour wheel: ${(count.changed / frameSeconds).toFixed(1)} frames a second showed a new picture ` +
    `(${count.changed} of ${count.frames} display frames in ${frameSeconds.toFixed(1)} s; ` +
    `${moves} pointer moves in ${seconds.toFixed(1)} s)`);
} finally {
  await browser.close();
  await device.stop();
}
