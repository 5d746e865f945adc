// The page's figures in headless Chromium beside the native render tool's, in one run: the
// figure rate of each and their ratio, whether every display refresh showed a new frame, the
// load time to the title, and the sizes of the program's files. Prints figures; asserts nothing. On a
// machine that other work keeps busy, the figures per second of processor time (the page's
// renderer processes, the render tool's process) say more than those per second of wall time,
// and are given beside them.
//
//   node bench/web/page_bench.mjs [SECONDS] [WIDTHxHEIGHT]   (SECONDS of drawing in all)
//
// with QUIBEL_SITE (the built page), QUIBEL_RENDER (the render tool), QUIBEL_NODE_MODULES (where
// playwright-core is installed) and QUIBEL_FIGURE_CYCLE (the figure cycle alone, optional) set,
// as bench/web/run.sh does.
import { spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, open, renderTool, serve, shown, site, waitFor } from '../../tests/web/support.mjs';

const seconds = Number(process.argv[2] ?? 9);
const kRounds = 5;
const [width, height] = (process.argv[3] ?? '1280x960').split('x').map(Number);
const clock = '12:00:00.50';
// The figure cycle alone in WebAssembly (bench/web/figure_cycle.cpp), when QUIBEL_FIGURE_CYCLE
// names the folder it was built into.
const figureCycle = process.env.QUIBEL_FIGURE_CYCLE;
const kCycleRounds = 3;
const kCycleFigures = 10000000;

const browser = await launch({ width, height });
const server = await serve();
const { page } = browser;
const browserSession = await page.context().browser().newBrowserCDPSession();
// Seconds of processor time that the page's renderer processes have taken so far.
async function rendererSeconds() {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}
// The shell's `times` after the command: its children's user and system time.
function childSeconds(output) {
  const line = output.trim().split('\n').pop();
  return [...line.matchAll(/(\d+)m([\d.]+)s/g)].reduce((sum, [, m, s]) => sum + 60 * m + +s, 0);
}
try {
  // Load time: from the start of the navigation to the title on the canvas, as the page's own
  // clock (performance.now(), zero at the navigation's start) has it. The first load warms the
  // server's and the browser's caches, as a second visit would find them.
  await open(page, server, `clock=${clock}`);
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    await open(page, server, `clock=${clock}`);
    loads.push(await page.evaluate(() => window.Module.shown.time));
  }
  loads.sort((a, b) => a - b);

  // The display's refresh period, read while the title pause leaves the page idle.
  await open(page, server, `clock=${clock}`);
  const period = await page.evaluate(async () => {
    const times = [];
    await new Promise((resolve) => {
      const step = (time) => {
        times.push(time);
        if (times.length < 31) requestAnimationFrame(step);
        else resolve();
      };
      requestAnimationFrame(step);
    });
    const gaps = times.slice(1).map((time, i) => time - times[i]).sort((a, b) => a - b);
    return gaps[gaps.length >> 1];
  });

  await page.keyboard.press('Space');
  await waitFor(page, () => window.Module.shown.screen === 'graphics');
  // Rounds of drawing in the page, each followed at once by the render tool drawing as many
  // figures, so that both meet the same load on the machine; the median round is reported.
  // Every refresh's start is noted while the page draws: a refresh the drawing kept from
  // starting on time shows as a gap of two periods or more.
  const rounds = [];
  for (let round = 0; round < kRounds; ++round) {
    const cpuStart = await rendererSeconds();
    const cpuStartFigures = await page.evaluate(() => window.Module.shown.figures);
    const measured = await page.evaluate(async (seconds) => {
      const refreshes = [];
      let counting = true;
      const count = (time) => {
        refreshes.push(time);
        if (counting) requestAnimationFrame(count);
      };
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const start = { ...window.Module.shown };
      requestAnimationFrame(count);
      await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
      counting = false;
      const end = { ...window.Module.shown };
      return { start, end, refreshes };
    }, seconds / kRounds);
    const cpuFigures = (await page.evaluate(() => window.Module.shown.figures)) - cpuStartFigures;
    const pageCpuSeconds = (await rendererSeconds()) - cpuStart;
    let missed = 0;
    for (let i = 1; i < measured.refreshes.length; ++i) {
      const gap = measured.refreshes[i] - measured.refreshes[i - 1];
      missed += Math.max(0, Math.round(gap / period) - 1);
    }
    const pageSeconds = (measured.end.time - measured.start.time) / 1000;
    const pageFigures = measured.end.figures - measured.start.figures;
    await page.keyboard.press('Pause');
    await waitFor(page, () => window.Module.waiting === 'key');
    const figures = Math.max(100000, Math.round(pageFigures));
    const began = process.hrtime.bigint();
    const result = spawnSync('sh', ['-c', '"$0" "$@" >/dev/null && times', renderTool,
                                    '--clock', clock, '--figures', String(figures)],
                             { encoding: 'utf8' });
    const nativeSeconds = Number(process.hrtime.bigint() - began) / 1e9;
    if (result.status !== 0) throw new Error(`render tool failed: ${result.stderr}`);
    const nativeCpuSeconds = childSeconds(result.stdout);
    await page.keyboard.press('KeyA');
    await waitFor(page, () => window.Module.waiting === null || window.Module.waiting === false);
    rounds.push({
      pageRate: pageFigures / pageSeconds,
      nativeRate: figures / nativeSeconds,
      ratio: (pageFigures / pageSeconds) / (figures / nativeSeconds),
      cpuRatio: (cpuFigures / pageCpuSeconds) / (figures / nativeCpuSeconds),
      frames: measured.end.frames - measured.start.frames,
      refreshes: measured.refreshes.length,
      missed,
    });
  }

  // Which of the program's builds the page loaded for this browser.
  const program = await page.evaluate(() => document.querySelector('script[src]').src);

  // The figure cycle alone in WebAssembly, in the same browser, against the render tool drawing
  // as many figures, in alternation: what the page could reach at most.
  const cycles = [];
  if (figureCycle) {
    const cycleServer = await serve(figureCycle);
    try {
      const cyclePage = cycleServer.url + 'figure-cycle.html';
      await page.route(cyclePage, (route) => route.fulfill({
        contentType: 'text/html', body: '<!doctype html><title>Figure cycle</title>',
      }));
      for (let round = 0; round < kCycleRounds; ++round) {
        await page.goto(cyclePage);
        const said = await page.evaluate((figures) => new Promise((resolve) => {
          window.Module = { arguments: [String(figures)], print: resolve };
          const script = document.createElement('script');
          script.src = 'quibel-figure-cycle.js';
          document.body.appendChild(script);
        }), kCycleFigures);
        const milliseconds = Number(said.match(/in ([\d.]+) ms/)[1]);
        const began = process.hrtime.bigint();
        const result = spawnSync(renderTool, ['--clock', clock, '--figures', String(kCycleFigures)],
                                 { stdio: 'ignore' });
        if (result.status !== 0) throw new Error('render tool failed');
        const nativeMilliseconds = Number(process.hrtime.bigint() - began) / 1e6;
        cycles.push({ milliseconds, nativeMilliseconds, ratio: nativeMilliseconds / milliseconds });
      }
    } finally {
      await cycleServer.close();
    }
  }

  const agent = await page.evaluate(() => navigator.userAgent.match(/Chrome\/[0-9.]+/)?.[0]);
  console.log(`${agent}, headless, ${width}x${height}; clock ${clock}; ${kRounds} rounds of ` +
              `${(seconds / kRounds).toFixed(1)} s; ${program.split('/').pop()}`);
  for (const [i, r] of rounds.entries()) {
    console.log(`round ${i + 1}: page ${(r.pageRate / 1e6).toFixed(3)} M figures/s, render tool ` +
                `${(r.nativeRate / 1e6).toFixed(3)} M figures/s, ratio ${r.ratio.toFixed(2)}; ` +
                `${r.frames} frames shown, ${r.refreshes} refreshes on time, ${r.missed} missed; ` +
                `per second of processor time, ratio ${r.cpuRatio.toFixed(2)}`);
  }
  const median = [...rounds].sort((a, b) => a.ratio - b.ratio)[rounds.length >> 1];
  console.log(`ratio page / render tool: ${median.ratio.toFixed(2)} (median round)`);
  const cpuRatios = rounds.map((r) => r.cpuRatio).sort((a, b) => a - b);
  console.log(`per second of processor time: ${cpuRatios[cpuRatios.length >> 1].toFixed(2)} ` +
              '(median round)');
  console.log(`display refresh ${period.toFixed(2)} ms; frames shown ` +
              `${rounds.reduce((sum, r) => sum + r.frames, 0)}, refreshes missed while drawing ` +
              `${rounds.reduce((sum, r) => sum + r.missed, 0)}`);
  for (const [i, c] of cycles.entries()) {
    console.log(`figure cycle alone, round ${i + 1}: ${kCycleFigures / 1e6} M figures in ` +
                `${c.milliseconds.toFixed(0)} ms, render tool ${c.nativeMilliseconds.toFixed(0)} ms, ` +
                `ratio ${c.ratio.toFixed(2)}`);
  }
  if (cycles.length > 0) {
    const ratios = cycles.map((c) => c.ratio).sort((a, b) => a - b);
    console.log(`figure cycle alone in WebAssembly / render tool: ` +
                `${ratios[ratios.length >> 1].toFixed(2)} (median round)`);
  }
  console.log(`load to title: median ${loads[2].toFixed(0)} ms, ` +
              `best ${loads[0].toFixed(0)} ms, worst ${loads[4].toFixed(0)} ms of 5`);
  const sizes = ['quibel-tanvor', 'quibel-tanvor-jspi'].flatMap((name) => ['.wasm', '.js'].map(
    (ending) => `${name}${ending} ${statSync(join(site, name + ending)).size} bytes`));
  console.log(`page files: ${sizes.join(', ')}`);
} finally {
  await browser.close();
  await server.close();
}
