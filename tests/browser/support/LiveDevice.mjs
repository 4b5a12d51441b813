// A live device for one test: its own device folder, `quorvel-sim run` on a
// free port with the manual clock, ended by its pid when the test is done (also
// when it failed), and the folder removed. `url` is the address it printed,
// with its token: a page opened there signs in with the device's cookie. The
// test's own requests take the token from the address file in the device
// folder, as the owner's scripts do.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// The simulator under test: $QUORVEL_SIM (set by CTest), else the default build.
export const simulator = process.env.QUORVEL_SIM || path.resolve(here, '../../../build/bin/quorvel-sim');

const setpriv = '/usr/bin/setpriv';
const startTimeoutMs = 60000;
const stopTimeoutMs = 10000;

// Every device still running when this test process ends is killed, so a test
// that throws or times out leaves nothing behind.
const running = new Set();
process.on('exit', () => {
  for (const device of running) device.kill('SIGKILL');
});

export class LiveDevice {
  // Makes a fresh device (setup runs `quorvel-sim` verbs on it before it goes
  // live) and starts it; resolves once it printed its address.
  static async start({ battery = { current: 57, max: 100 }, defaults = [], model, clock = 'manual' } = {}) {
    const folder = mkdtempSync(path.join(tmpdir(), 'quorvel-browser-'));
    const device = new LiveDevice(folder);
    try {
      device.sim('init');
      device.sim('battery', '--current', String(battery.current), '--max', String(battery.max));
      for (const setting of defaults) device.sim('defaults', 'write', ...setting);
      const args = ['run', '--device', folder, '--port', '0', '--clock', clock];
      if (model) args.push('--model', model);
      await device.launch(args);
    } catch (error) {
      await device.stop();
      throw error;
    }
    return device;
  }

  constructor(folder) {
    this.folder = folder;
    this.child = null;
    this.url = null;
    this.token = null;
    this.output = '';
  }

  sim(...args) {
    return execFileSync(simulator, [...args, '--device', this.folder], { encoding: 'utf8' });
  }

  launch(args) {
    // Through setpriv, the device gets SIGKILL should this test process die
    // without its exit handler (a runner's timeout), and its own processes
    // follow it.
    const child = existsSync(setpriv)
      ? spawn(setpriv, ['--pdeathsig', 'KILL', '--', simulator, ...args], { stdio: ['ignore', 'pipe', 'pipe'] })
      : spawn(simulator, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    this.child = child;
    running.add(this);
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => (this.output += text));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no address within ${startTimeoutMs} ms:\n${this.output}`)), startTimeoutMs);
      let pending = '';
      child.stdout.on('data', (text) => {
        this.output += text;
        pending += text;
        const match = /^(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)$/m.exec(pending);
        if (match && !this.url) {
          clearTimeout(timer);
          const address = readFileSync(path.join(this.folder, '.live-address'), 'utf8').trim();
          if (address !== match[1]) {
            reject(new Error(`the address file holds ${address}, not the address printed, ${match[1]}`));
            return;
          }
          this.url = address;
          this.token = new URL(address).searchParams.get('token');
          resolve();
        }
      });
      child.on('error', (error) => {
        clearTimeout(timer);
        reject(error);
      });
      child.on('exit', (code, signal) => {
        running.delete(this);
        clearTimeout(timer);
        if (!this.url) reject(new Error(`quorvel-sim run ended (${signal ?? code}) before it printed its address:\n${this.output}`));
      });
    });
  }

  kill(signal) {
    if (this.child && this.child.exitCode === null && this.child.signalCode === null) {
      try {
        process.kill(this.child.pid, signal);
      } catch {
        // already gone
      }
    }
  }

  // Ends the device as Ctrl-C would, by its pid; SIGKILL if it does not end in
  // time. Resolves with how it ended.
  async stop() {
    let ending = { code: null, signal: null };
    const child = this.child;
    if (child && child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
      this.kill('SIGINT');
      const timer = setTimeout(() => this.kill('SIGKILL'), stopTimeoutMs);
      ending = await ended;
      clearTimeout(timer);
    } else if (child) {
      ending = { code: child.exitCode, signal: child.signalCode };
    }
    running.delete(this);
    rmSync(this.folder, { recursive: true, force: true });
    return ending;
  }

  // Ends the device as stop() does but keeps its folder, then starts it again
  // on the same port, as a user restarting `quorvel-sim run` would.
  async restart() {
    const port = new URL(this.url).port;
    const child = this.child;
    if (child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      this.kill('SIGINT');
      const timer = setTimeout(() => this.kill('SIGKILL'), stopTimeoutMs);
      await ended;
      clearTimeout(timer);
    }
    this.url = null;
    this.token = null;
    await this.launch(['run', '--device', this.folder, '--port', port, '--clock', 'manual']);
  }

  async get(route) {
    const response = await fetch(new URL(route, this.url), { headers: { Authorization: `Bearer ${this.token}` } });
    if (!response.ok) throw new Error(`GET ${route}: ${response.status} ${await response.text()}`);
    return response.json();
  }

  // The bytes of an answer (a picture), as a Buffer.
  async bytes(route) {
    const response = await fetch(new URL(route, this.url), { headers: { Authorization: `Bearer ${this.token}` } });
    if (!response.ok) throw new Error(`GET ${route}: ${response.status} ${await response.text()}`);
    return Buffer.from(await response.arrayBuffer());
  }

  state() {
    return this.get('/api/state');
  }

  views(processName) {
    return this.get(`/api/views?process=${encodeURIComponent(processName)}`);
  }

  settings() {
    return this.get('/api/settings');
  }
}
