// A Chromium that cannot start ends its test at once, with Chromium's own reason; where its
// sandbox cannot run, the tests run it without the sandbox and say so in one line.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, cpSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromiumPath, scratch, site } from './support.mjs';

const kSupport = fileURLToPath(new URL('./support.mjs', import.meta.url));

// A test of its own, in a process of its own as each test file runs, that opens the page
// through `support` (support.mjs) and prints how many frames it showed.
const openThePage = (support) => `
  const { test } = await import('node:test');
  const { shown, withPage } = await import(${JSON.stringify(pathToFileURL(support).href)});
  test('the page opens', async () => {
    await withPage({}, async ({ page }) => console.log('frames shown:', (await shown(page)).frames));
  });
`;

// Runs openThePage with `chromium` as the browser, as the user nobody when this is root (so
// that the sandbox is wanted); how it ended, or killed after `patience` ms. Nobody may not reach
// the source and build folders (in root's home, say): it gets copies of what it reads, beside
// `chromium`.
function openThePageWith(chromium, { asNobody = false, patience = 60000 } = {}) {
  const environment = { ...process.env, QUIBEL_CHROMIUM: chromium };
  let support = kSupport;
  let node = [process.execPath, '--input-type=module', '-e'];
  let folder;
  if (asNobody && process.getuid() === 0) {
    folder = dirname(chromium);
    support = join(folder, 'support.mjs');
    cpSync(kSupport, support);
    cpSync(join(process.env.QUIBEL_NODE_MODULES, 'node_modules'), join(folder, 'node_modules'),
           { recursive: true });
    cpSync(site, join(folder, 'site'), { recursive: true });
    Object.assign(environment, { QUIBEL_NODE_MODULES: folder, QUIBEL_SITE: join(folder, 'site') });
    node = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups', ...node];
  }
  const [command, ...args] = [...node, openThePage(support)];
  return new Promise((resolve) => {
    const child = spawn(command, args, { env: environment, cwd: folder });
    let out = '';
    let err = '';
    child.stdout.on('data', (data) => { out += data; });
    child.stderr.on('data', (data) => { err += data; });
    const started = Date.now();
    const timer = setTimeout(() => child.kill('SIGKILL'), patience);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, out, err, seconds: (Date.now() - started) / 1000 });
    });
  });
}

// A script standing in for Chromium, in a folder that every user may read.
function fakeChromium(folder, script) {
  const file = join(folder, 'chromium');
  writeFileSync(file, `#!/bin/sh\n${script}\n`);
  chmodSync(folder, 0o755);
  chmodSync(file, 0o755);
  return file;
}

test('a Chromium that cannot start ends the test at once with its reason', async () => {
  const { folder, remove } = scratch();
  try {
    const chromium = fakeChromium(folder,
      'echo "FATAL: the display library this test leaves out is missing" >&2\nexit 1');
    const run = await openThePageWith(chromium);
    assert.equal(run.signal, null, `still waiting after ${run.seconds} s: ${run.err}`);
    assert.notEqual(run.status, 0);
    assert.match(run.out + run.err,
                 /could not start: FATAL: the display library this test leaves out is missing/);
  } finally {
    remove();
  }
});

test('where Chromium\'s sandbox cannot run, the page is opened without it and that is said once',
     async () => {
  const { folder, remove } = scratch();
  try {
    // As Chromium does without user namespaces and without its setuid helper.
    const chromium = fakeChromium(folder, [
      `for argument; do [ "$argument" = --no-sandbox ] && exec ${chromiumPath} "$@"; done`,
      'echo "[1:1:FATAL:zygote_host_impl_linux.cc(127)] No usable sandbox!" >&2',
      'exit 1',
    ].join('\n'));
    const run = await openThePageWith(chromium, { asNobody: true });
    assert.equal(run.status, 0, `${run.signal ?? ''} after ${run.seconds} s: ${run.err}`);
    assert.match(run.out, /frames shown: [1-9]/);
    const said = run.out.split('\n').filter((line) => line.includes('sandbox'));
    assert.equal(said.length, 1, run.out);
    assert.match(said[0], /sandbox cannot run here \(.*No usable sandbox!\)/);
  } finally {
    remove();
  }
});
