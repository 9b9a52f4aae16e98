// Debian's Firefox ESR for the browser test, driven over WebDriver BiDi by puppeteer-core (never
// a browser of puppeteer's own). Its pages answer the few calls the checks make of a playwright
// page, so the same checks and helpers type into either browser.
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// KEYPAINT_FIREFOX names another binary; otherwise firefox-esr on PATH.
export function firefoxBinary() {
  if (process.env.KEYPAINT_FIREFOX) return process.env.KEYPAINT_FIREFOX;
  try {
    return execFileSync('sh', ['-c', 'command -v firefox-esr'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('firefox-esr is not on PATH: run scripts/setup.sh --test');
  }
}

// Puppeteer's profile already points Firefox's own services at a host that does not exist, but
// this Firefox takes another Remote Settings server (which it asks at start) only when the
// environment says that non-local connections are off, which also refuses any that remain.
const Environment = { MOZ_DISABLE_NONLOCAL_CONNECTIONS: '1' };
const Preferences = { 'services.settings.server': 'data:,#remote-settings-dummy/v1' };

// Headless, with the same window size as Chromium's, in a fresh profile that close() removes (or
// in `keptProfile`, which it leaves for the next launch).
export async function launchFirefox(keptProfile = null) {
  const profile = keptProfile || fs.mkdtempSync(path.join(os.tmpdir(), 'keypaint-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: firefoxBinary(),
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: 1280, height: 1010 },
    env: { ...process.env, ...Environment },
    extraPrefsFirefox: Preferences,
  });
  const context = { newPage: async () => playwrightLike(await browser.newPage(), context) };
  return {
    context,
    profile,
    close: async () => {
      await browser.close();
      if (!keptProfile) fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Playwright's key names that puppeteer's WebDriver keys spell otherwise.
const Keys = { Space: ' ' };
const ModifierNames = ['Shift', 'Control', 'Alt', 'Meta'];

// Presses a playwright key name such as Shift+Alt+Backspace: the modifiers down, the key, the
// modifiers up again.
async function press(keyboard, name) {
  const held = [];
  let key = name;
  for (let m; (m = key.match(/^(\w+)\+(.+)$/)) && ModifierNames.includes(m[1]);) {
    held.push(m[1]);
    key = m[2];
  }
  for (const modifier of held) await keyboard.down(modifier);
  await keyboard.press(Keys[key] || key);
  for (const modifier of held.reverse()) await keyboard.up(modifier);
}

// A puppeteer page that answers as a playwright page where the two differ: waitForFunction's
// arguments, key names, the page's context, 'crash', scripts run before the page. Conditions are polled on a timer, since a
// tab in the background draws no animation frames.
function playwrightLike(page, context) {
  const own = {
    waitForFunction: (condition, arg, options = {}) =>
      page.waitForFunction(condition, { polling: 10, timeout: options.timeout ?? 30000 }, arg),
    waitForTimeout: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    keyboard: { press: (name) => press(page.keyboard, name) },
    addInitScript: (script) => page.evaluateOnNewDocument(script),
    context: () => context,
    on: (event, handler) => page.on(event === 'crash' ? 'error' : event, handler),
    addInitScript: (script) => page.evaluateOnNewDocument(script),
  };
  return new Proxy(page, {
    get: (target, name) => (name in own ? own[name] : typeof target[name] === 'function'
      ? target[name].bind(target) : target[name]),
  });
}
