// What the page's tests and benchmark share: a static server for the page, Debian's Chromium
// driven headless, and readings of what the page shows.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createReadStream, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve as resolvePath } from 'node:path';
import { createRequire } from 'node:module';

// The test's build folder holds playwright-core, installed there from the lockfile.
const require = createRequire(resolvePath(process.env.QUIBEL_NODE_MODULES ?? process.cwd(), 'here.js'));
const { chromium } = require('playwright-core');

export const site = resolvePath(process.env.QUIBEL_SITE ?? 'site');
export const renderTool = process.env.QUIBEL_RENDER;
export const chromiumPath = process.env.QUIBEL_CHROMIUM ?? '/usr/bin/chromium';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves `root` on a port of the loopback interface that the system picks.
export async function serve(root = site) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    let size = -1;
    try {
      if (file.startsWith(normalize(root))) size = statSync(file).size;
    } catch {}
    if (size < 0) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
      'Content-Length': size,
      'Cache-Control': 'no-store',
    });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// What Chromium said when it could not start, from the launch's error: the lines it wrote to
// standard error, else the error's own first line.
function chromiumReason(error) {
  const said = [...error.message.replace(/\x1b\[[0-9;]*m/g, '').matchAll(/\[err\] (.*)/g)]
    .map((match) => match[1].trim()).filter((line) => line !== '');
  return [...new Set(said)].join(' | ') || error.message.split('\n')[0];
}

let saidNoSandbox = false;

// Debian's Chromium, headless, in a profile of its own that goes when it closes, with a home of
// its own there too (for its crash reports and settings cache). Its sandbox cannot run as root,
// nor where the system offers it neither user namespaces nor its setuid helper (in a chroot,
// some containers): there it is turned off, and said once, since the tests load only their own
// page from the loopback. A Chromium that cannot start fails the launch at once, with its reason.
// A `phone` is a mobile browser with a touch screen, `scale`
// screen pixels to a CSS pixel; without `script`, pages run no JavaScript.
export async function launch({ width = 640, height = 480, scale = 1, phone = false,
                               script = true } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'qt-chromium-'));
  const profile = join(folder, 'profile');
  const home = join(folder, 'home');
  const start = (sandbox) => chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_CACHE_HOME: join(home, '.cache'),
    },
    headless: true,
    chromiumSandbox: sandbox,
    timeout: 60000,
    viewport: { width, height },
    deviceScaleFactor: scale,
    isMobile: phone,
    hasTouch: phone,
    javaScriptEnabled: script,
    args: [
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  const sandbox = process.getuid() !== 0;
  let context;
  try {
    try {
      context = await start(sandbox);
    } catch (error) {
      if (!sandbox || !/sandbox/i.test(chromiumReason(error))) throw error;
      if (!saidNoSandbox) {
        console.log(`Chromium's sandbox cannot run here (${chromiumReason(error)}): the tests run ` +
                    'Chromium without it, as they load only their own page from the loopback');
        saidNoSandbox = true;
      }
      context = await start(false);
    }
  } catch (error) {
    rmSync(folder, { recursive: true, force: true });
    throw new Error(`Chromium (${chromiumPath}) could not start: ${chromiumReason(error)}`);
  }
  const page = context.pages()[0] ?? (await context.newPage());
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`error: ${error.message}`));
  return {
    page,
    messages,
    close: async () => {
      await context.close();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Opens the page with `query` ("clock=12:00:00.50") and waits until it shows its first frame.
export async function open(page, server, query = '') {
  await page.goto(server.url + (query ? '?' + query : ''));
  await page.waitForFunction(() => window.Module?.shown?.frames > 0);
}

// What the page last showed: frames, figures drawn by then, which screen and when; whether the
// program waits (for a key or a tick) and whether the run has ended.
export function shown(page) {
  return page.evaluate(() => ({
    ...window.Module.shown,
    waiting: window.Module.waiting || null,
    ended: window.Module.ended ?? null,
  }));
}

// Serves the page, opens it in a fresh browser with `query`, runs `body` with both, and checks
// that nothing was written to the browser's console meanwhile. An `init` function runs in the
// page before any of its own scripts.
export async function withPage({ query = '', init, ...device } = {}, body) {
  // Chromium first: a launch that fails then leaves no server to keep the test's process alive.
  const browser = await launch(device);
  const server = await serve();
  try {
    if (init) await browser.page.addInitScript(init);
    await open(browser.page, server, query);
    await body({ page: browser.page, server, messages: browser.messages });
    assert.deepEqual(browser.messages, [], 'the page wrote to the console');
  } finally {
    await browser.close();
    await server.close();
  }
}

// Waits until the program waits, with its screen as it stands then on the canvas: for 'key'
// alone (Pause, the prompt) or for a 'key or tick' (the title's pause, the prompt's delay).
export function untilWaiting(page, what = 'key') {
  return waitFor(page, (what) => window.Module.waiting === what, what);
}

// Starts watching for the graphics screen's first frame, from within the page at every refresh;
// once the watch is on, gives a function that waits for that frame and gives its time. Started
// before a key, it sees the frame the key brings, however soon it comes.
export async function watchGraphics(page) {
  await page.evaluate(() => {
    window.graphicsShown = undefined;
    const look = () => {
      const shown = window.Module.shown;
      if (shown?.screen === 'graphics') window.graphicsShown = shown.time;
      else requestAnimationFrame(look);
    };
    look();
  });
  return async () => {
    await waitFor(page, () => window.graphicsShown !== undefined);
    return page.evaluate(() => window.graphicsShown);
  };
}

// When the page first showed the graphics screen, by its own clock: the time of the first
// graphics frame, or, when the watch begins after it, of a frame soon after.
export async function graphicsShownAt(page) {
  return (await watchGraphics(page))();
}

// When the title's pause ends by itself, on the page's clock: at its 36th tick, 1922 to 1978 ms
// after the pause began. Known once the pause waits.
export function pauseEnd(page) {
  return page.evaluate(() => window.Module.firstDeadline);
}

// Waits until the page has drawn at least `figures` figures on the graphics screen.
export function untilFigures(page, figures) {
  return waitFor(page, (least) => window.Module.shown.screen === 'graphics' &&
                                  window.Module.shown.figures >= least, figures);
}

export function waitFor(page, predicate, arg, timeout = 30000) {
  return page.waitForFunction(predicate, arg, { timeout, polling: 100 });
}

// An image the page can draw (its canvas, a decoded PNG) as rows of 0xRRGGBB numbers, read
// through a canvas of the test's own made for reading. The page's canvas comes with what the
// page said it showed on it, read in the same task, so that the two belong together.
async function readPixels(page, source) {
  const { width, height, data, shown } = await page.evaluate(async ({ source }) => {
    let image;
    if (source === 'screen') {
      image = document.getElementById('screen');
    } else {
      image = new Image();
      image.src = 'data:image/png;base64,' + source;
      await image.decode();
    }
    const reader = document.createElement('canvas');
    reader.width = image.width;
    reader.height = image.height;
    const context = reader.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    const bytes = context.getImageData(0, 0, reader.width, reader.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    // With the page's refreshes, when a test counts them (window.refreshes).
    const shown = source === 'screen' ? { ...window.Module.shown, refreshes: window.refreshes }
                                      : undefined;
    return { width: reader.width, height: reader.height, data: btoa(text), shown };
  }, { source });
  const bytes = Buffer.from(data, 'base64');
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    pixels[i] = (bytes[4 * i] << 16) | (bytes[4 * i + 1] << 8) | bytes[4 * i + 2];
  }
  return { width, height, pixels, shown };
}

// The page's canvas, one entry a pixel of its own (before the browser scales it), and `shown`:
// what the page last showed, that canvas (frames, figures, screen, time), and the refreshes a
// test has counted by then.
export function canvasPixels(page) {
  return readPixels(page, 'screen');
}

// A PNG file as the browser decodes it.
export function pngPixels(page, file) {
  return readPixels(page, readFileSync(file).toString('base64'));
}

// What the page shows on the screen, scaled and placed as the browser puts it there.
export async function screenPixels(page) {
  return readPixels(page, (await page.screenshot()).toString('base64'));
}

// A folder of its own under the system's temporary folder, removed by the returned function.
export function scratch() {
  const folder = mkdtempSync(join(tmpdir(), 'qt-web-test-'));
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// Runs the render tool; throws when it fails.
export function render(args) {
  const result = spawnSync(renderTool, args, { encoding: 'utf8' });
  if (result.status !== 0) {
    throw new Error(`render tool ${args.join(' ')}: status ${result.status}: ${result.stderr}`);
  }
  return result.stdout;
}

// The render tool's picture after figure `figures` for `clock`, written into `folder`.
export async function renderedPicture(page, folder, clock, figures) {
  const file = join(folder, `${figures}.png`);
  render(['--clock', clock, '--figures', String(figures), '--out', file]);
  return pngPixels(page, file);
}

// Checks that `canvas`, one pixel a pixel of the graphics screen, shows the run for `clock`
// after `figures` figures. The page shows its screen between two steps, so that is the picture
// after the figures counted, or, when the step came between the sides of a rectangle, that
// picture with some sides of the next figure: every pixel then is the one after the count or the
// one after the next figure, and some are the former only.
export async function assertCanvasAtFigure(page, folder, clock, canvas, figures) {
  assert.equal(canvas.width, 640, 'the canvas is not the screen one to one');
  assert.equal(canvas.height, 480, 'the canvas is not the screen one to one');
  const after = await renderedPicture(page, folder, clock, figures);
  let differ = 0;
  canvas.pixels.forEach((pixel, i) => { differ += pixel !== after.pixels[i]; });
  if (differ === 0) return;
  const next = await renderedPicture(page, folder, clock, figures + 1);
  let fromNext = 0;
  canvas.pixels.forEach((pixel, i) => {
    if (pixel === after.pixels[i]) return;
    assert.equal(pixel, next.pixels[i],
                 `pixel ${i % 640},${Math.floor(i / 640)} is neither figure ${figures}'s nor the next's`);
    ++fromNext;
  });
  let nextOnly = 0;
  next.pixels.forEach((pixel, i) => { nextOnly += pixel !== canvas.pixels[i]; });
  assert.ok(fromNext > 0 && nextOnly > 0, 'the canvas is a whole figure on from its count');
}

// How the page's own thread spent `seconds`, as shares of them: `busy` in tasks (wall time, so a
// task that a busy machine holds up still counts in full) and `processor` on a processor (so a
// machine's other work makes it no larger).
export async function pageLoad(page, seconds) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const read = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    const value = (name) => metrics.find((metric) => metric.name === name).value;
    return { busy: value('TaskDuration'), processor: value('ThreadTime') };
  };
  const before = await read();
  const start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await read();
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  await session.detach();
  return {
    busy: (after.busy - before.busy) / wall,
    processor: (after.processor - before.processor) / wall,
  };
}
