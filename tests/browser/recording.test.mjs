// The page's screen recording: Record and Stop drive the device's recorder,
// the file it wrote is offered under its name, and the video plays in the
// browser ending on the screen the page showed.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { launchBrowser, openDevicePage } from './support/browser.mjs';
import { LiveDevice } from './support/LiveDevice.mjs';
import { eventually } from './support/screen.mjs';
import { tapText } from './support/steps.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// Plays the page's recording to its end, then gives the mean difference of a
// channel between its last frame and the page's screen. (Headless Chromium
// draws a paused video's first frame after a seek, so it is played.)
function lastFrameDifferenceFromScreen(page) {
  return page.evaluate(async () => {
    const video = document.getElementById('recording-video');
    if (video.readyState < 2) await new Promise((resolve) => video.addEventListener('loadeddata', resolve, { once: true }));
    const ended = new Promise((resolve) => video.addEventListener('ended', resolve, { once: true }));
    await video.play();
    await ended;
    const screen = document.getElementById('screen');
    const canvas = document.createElement('canvas');
    canvas.width = screen.width;
    canvas.height = screen.height;
    const context = canvas.getContext('2d');
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    const frame = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const shown = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let sum = 0;
    for (let i = 0; i < frame.length; i += 4)
      sum += Math.abs(frame[i] - shown[i]) + Math.abs(frame[i + 1] - shown[i + 1]) + Math.abs(frame[i + 2] - shown[i + 2]);
    return sum / ((frame.length / 4) * 3);
  });
}

test('Record and Stop make a video the page offers as a file and plays, ending on the screen shown', async (t) => {
  const device = await LiveDevice.start({ defaults: [['enabled', '-bool', 'true']] });
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);

  await page.fill('#recording-name', 'walk');
  await page.click('#recording-button');
  await eventually(async () => (await page.locator('#recording-button').innerText()) === 'Stop', 'the button turned to Stop');
  assert.equal(await page.locator('#recording-status').innerText(), 'recording walk…');
  await tapText(page, device, 'SpringBoard', 'Settings');
  await tapText(page, device, 'Preferences', 'Quorvel');
  await page.click('text=+5 min');
  await eventually(async () => (await page.locator('#clock-seconds').innerText()).startsWith('300 s since start'),
    'the clock moved');
  await page.click('#recording-button');

  const file = page.locator('#recording-file');
  await file.waitFor({ state: 'visible' });
  assert.equal(await page.locator('#recording-button').innerText(), 'Record');
  const [download] = await Promise.all([page.waitForEvent('download'), file.click()]);
  assert.equal(download.suggestedFilename(), 'walk.webm');
  const bytes = readFileSync(await download.path());
  assert.deepEqual([...bytes.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3], 'a WebM (Matroska) file');
  assert.match(await page.locator('#recording-status').innerText(), /^walk\.webm, \d+ KiB$/);

  // Chromium plays it: the home screen, the Settings app, its clock moved
  // on; the video's last frame is the screen as the page shows it now.
  const duration = await page.evaluate(async () => {
    const video = document.getElementById('recording-video');
    if (video.readyState < 2) await new Promise((resolve) => video.addEventListener('loadeddata', resolve, { once: true }));
    return video.duration;
  });
  assert.ok(duration > 0.083, `the video lasts ${duration} s`);
  const difference = await lastFrameDifferenceFromScreen(page);
  assert.ok(difference < 2, `the last frame differs from the screen by ${difference} a channel on average`);
  assert.deepEqual(page.pageErrors, []);
});

test('a name that is not a plain file name is refused on the page, and nothing is recorded', async (t) => {
  const device = await LiveDevice.start();
  t.after(() => device.stop());
  const page = await openDevicePage(browser, device);
  // The form's own check is bypassed, as a script could: the device refuses.
  await page.evaluate(() => document.getElementById('recording-name').removeAttribute('pattern'));
  await page.fill('#recording-name', '../walk');
  await page.click('#recording-button');
  await eventually(async () => (await page.locator('#errors').innerText()).includes('400'), 'the refusal shown');
  assert.equal(await page.locator('#recording-button').innerText(), 'Record');
  assert.equal((await device.get('/api/recording')).recording, null);
});
