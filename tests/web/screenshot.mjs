// The README's picture of the page: halted by Pause a few hundred figures into a batch, as the
// tests' browser shows it at 1280 x 960.
//
//   node tests/web/screenshot.mjs OUT.png   (with QT_SITE and QT_NODE_MODULES set)
import { shown, untilFigures, untilWaiting, withPage } from './support.mjs';

const kBatch = 1751;
const out = process.argv[2];
await withPage({ query: 'clock=12:00:00.50', width: 1280, height: 960 }, async ({ page }) => {
  await untilWaiting(page, 'key or tick');
  await page.keyboard.press('Space');
  for (let tries = 0; tries < 50; ++tries) {
    await untilFigures(page, (await shown(page)).figures + 1);
    await page.keyboard.press('Pause');
    await untilWaiting(page, 'key');
    const intoBatch = (await shown(page)).figures % kBatch;
    if (intoBatch >= 250 && intoBatch <= 600) break;
    await page.keyboard.press('KeyA');
  }
  await page.screenshot({ path: out });
});
