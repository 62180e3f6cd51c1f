// The views a page is looked at in before it counts as done: three widths (a phone, a
// laptop, a full-HD screen), both colour schemes, the script on and off. The screenshot
// scripts take their pictures through forEachView.
export const WIDTHS = [1920, 1440, 390];
export const SCHEMES = ['dark', 'light'];

// Calls `shoot(page, suffix, script)` once per view with a new page (a context of its own,
// signed out); `suffix` names the view: "<scheme>-<width>", with "-noscript" when the
// script is off.
export async function forEachView(browser, shoot) {
  for (const width of WIDTHS) {
    for (const scheme of SCHEMES) {
      for (const script of [true, false]) {
        const height = width > 1440 ? 1080 : width > 600 ? 900 : 844;
        const context = await browser.newContext({ viewport: { width, height }, colorScheme: scheme, javaScriptEnabled: script });
        try {
          await shoot(await context.newPage(), `${scheme}-${width}${script ? '' : '-noscript'}`, script);
        } finally {
          await context.close();
        }
      }
    }
  }
}
