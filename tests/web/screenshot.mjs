// The README's pictures of the page, halted by Pause a few hundred figures into a batch: as the
// tests' browser shows it at 1280 x 960, or, with --phone, on a 390 x 844 phone in portrait just
// after a tap, its controls and line below the picture.
//
//   node tests/web/screenshot.mjs OUT.png [--phone]   (with QUIBEL_SITE and QUIBEL_NODE_MODULES set)
import { shown, untilFigures, untilWaiting, withPage } from './support.mjs';

const kBatch = 1751;
const [out, option] = process.argv.slice(2);
const phone = option === '--phone';
const device = phone ? { width: 390, height: 844, scale: 3, phone: true }
                     : { width: 1280, height: 960 };
// A phone's picture is pressed, a desktop's typed.
const press = phone ? (page, id) => page.locator(`#${id}`).tap()
                    : (page, key) => page.keyboard.press(key);
const goOn = phone ? 'screen' : 'KeyA';
await withPage({ query: 'clock=12:00:00.50', ...device }, async ({ page }) => {
  await untilWaiting(page, 'key or tick');
  await press(page, phone ? 'screen' : 'Space');
  for (let tries = 0; tries < 50; ++tries) {
    await untilFigures(page, (await shown(page)).figures + 1);
    await press(page, phone ? 'pause' : 'Pause');
    await untilWaiting(page, 'key');
    const intoBatch = (await shown(page)).figures % kBatch;
    if (intoBatch >= 250 && intoBatch <= 600) break;
    await press(page, goOn);
  }
  // The controls as they stand once they have faded in, at the page's own pixels.
  await page.screenshot({ path: out, animations: 'disabled', scale: phone ? 'css' : 'device' });
});
