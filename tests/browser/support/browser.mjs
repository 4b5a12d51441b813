// Debian's chromium, headless, kept off the network, driven by playwright-core.
// Never a downloaded browser.
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

export function launchBrowser() {
  // playwright-core gives each launch a fresh temporary profile (--user-data-dir).
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox', // CI runs as root
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ],
  });
}

// A page on the device's address that has shown its first frame, in a
// browser context of its own (its cookies, where more pages may open).
// Errors the page itself throws are collected in `page.pageErrors`.
export async function openDevicePage(browser, device) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', (error) => page.pageErrors.push(error.message));
  await page.goto(device.url);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) > 0);
  return page;
}
