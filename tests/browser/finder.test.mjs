// Finding titles as a visitor does, in Debian's Chromium over the demo catalogue: the
// suggestions under the search fields by keyboard (arrows, Enter, Escape, the announced
// count), the field still searching on Enter, and a genre's list sorted and filtered with
// the script and without it, down to the "No titles match" state and its way back.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { prerequisitesMissing } from './harness.mjs';
import { useSignedInDemo } from './demo_site.mjs';

function missingHere() {
  const missing = prerequisitesMissing();
  if (missing) return missing;
  const dir = process.env.QUOR_BUILD_DIR;
  for (const f of [`${dir}/bin/dravel-demo`, `${dir}/bin/web/suggest`, `${dir}/bin/web/browse`]) {
    if (!existsSync(f)) return `${f} is missing`;
  }
  return null;
}
const missing = missingHere();

describe('suggestions, sort and filters in a browser', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  async function open(path, options = {}) {
    const page = await demo.page(options);
    await page.goto(`${demo.site.base}${path}`);
    return page;
  }
  const attr = (page, selector, name) => page.getAttribute(selector, name);

  test('type, arrow down to a suggestion, Escape closes, Enter opens it', async () => {
    const page = await open('/search');
    const field = '#quorSearchPage';
    await page.locator(field).pressSequentially('the', { delay: 30 });
    const list = page.locator('#quorSuggest1');
    await list.locator('[role=option]').first().waitFor();
    assert.equal(await attr(page, field, 'role'), 'combobox');
    assert.equal(await attr(page, field, 'aria-expanded'), 'true');
    assert.equal(await attr(page, field, 'aria-controls'), 'quorSuggest1');
    assert.equal(await list.getAttribute('role'), 'listbox');
    const count = await list.locator('[role=option]').count();
    assert.ok(count >= 2 && count <= 8, `${count} options`);
    assert.equal(await page.locator('#quorSuggest1 + [role=status]').innerText(), `${count} suggestions`);

    await page.press(field, 'ArrowDown');
    assert.equal(await attr(page, field, 'aria-activedescendant'), 'quorSuggest1-0');
    assert.equal(await attr(page, '#quorSuggest1-0', 'aria-selected'), 'true');
    await page.press(field, 'ArrowDown');
    assert.equal(await attr(page, field, 'aria-activedescendant'), 'quorSuggest1-1');
    assert.equal(await attr(page, '#quorSuggest1-0', 'aria-selected'), 'false');
    await page.press(field, 'ArrowUp');
    assert.equal(await attr(page, field, 'aria-activedescendant'), 'quorSuggest1-0');

    await page.press(field, 'Escape');
    assert.equal(await attr(page, field, 'aria-expanded'), 'false');
    assert.equal(await list.isHidden(), true);
    assert.equal(await attr(page, field, 'aria-activedescendant'), null);
    assert.equal(await page.inputValue(field), 'the', 'Escape keeps the words');

    await page.press(field, 'ArrowDown');
    assert.equal(await attr(page, field, 'aria-expanded'), 'true');
    const href = await attr(page, '#quorSuggest1-0', 'data-href');
    assert.match(href, /^\/(title|person)\?id=/);
    await Promise.all([page.waitForURL((u) => u.pathname + u.search === href), page.press(field, 'Enter')]);
    await page.context().close();
  });

  test('the navigation field suggests too, and Enter without a chosen suggestion searches', async () => {
    const page = await open('/');
    await page.locator('#quorSearch').pressSequentially('wren', { delay: 30 });
    await page.locator('#quorSuggest0 [role=option]').first().waitFor();
    assert.equal(await attr(page, '#quorSearch', 'aria-expanded'), 'true');
    await Promise.all([page.waitForNavigation(), page.press('#quorSearch', 'Enter')]);
    const url = new URL(page.url());
    assert.equal(url.pathname + url.search, '/search?q=wren');
    await page.context().close();
  });

  for (const script of [true, false]) {
    test(`sort and filter inside a genre (script ${script ? 'on' : 'off'})`, async () => {
      const page = await open('/browse?row=genre-drama', { javaScriptEnabled: script });
      assert.equal(await page.locator('h1').innerText(), 'Drama');
      assert.equal(await page.locator('nav.tabs [aria-current=page]').innerText(), 'All');
      await Promise.all([page.waitForNavigation(), page.click('nav.tabs >> text=Series')]);
      assert.equal(new URL(page.url()).searchParams.get('type'), 'series');
      await Promise.all([page.waitForNavigation(), page.click('nav.browse-sort >> text=Year')]);
      await page.selectOption('select[name=min]', '6');
      await page.fill('input[name=from]', '1960');
      await Promise.all([page.waitForNavigation(), page.click('form.browse-filters button[type=submit]')]);
      const params = new URL(page.url()).searchParams;
      assert.deepEqual([params.get('row'), params.get('type'), params.get('sort'), params.get('min'), params.get('from')],
        ['genre-drama', 'series', 'year', '6', '1960']);
      assert.equal(await page.locator('h1').innerText(), 'Drama');
      assert.equal(await page.locator('nav.tabs [aria-current=page]').innerText(), 'Series');
      assert.equal(await page.locator('nav.browse-sort [aria-current=true]').innerText(), 'Year');
      assert.equal(await page.inputValue('select[name=min]'), '6');
      assert.equal(await page.inputValue('input[name=from]'), '1960');
      assert.match(await page.locator('.browse-sub').innerText(), /^\d+ of \d+ titles$/);
      assert.ok(await page.locator('.quor-grid .quor-card').count() > 0);
      // The other tabs keep the sort and the filters.
      const movies = new URL(await attr(page, 'nav.tabs >> text=Movies', 'href'), demo.site.base).searchParams;
      assert.deepEqual([movies.get('type'), movies.get('sort'), movies.get('min'), movies.get('from')], ['movie', 'year', '6', '1960']);
      await page.context().close();
    });
  }

  test('filters that leave nothing say so, and their link brings the list back', async () => {
    const page = await open('/browse?row=genre-drama&min=9.9&from=2100&sort=title');
    assert.equal(await page.locator('.quor-empty h2').innerText(), 'No titles match');
    assert.match(await page.locator('.quor-empty p').innerText(), /^None of the \d+ titles here match these filters\./);
    await Promise.all([page.waitForNavigation(), page.click('.quor-empty a >> text=Clear filters')]);
    const url = new URL(page.url());
    assert.equal(url.pathname + url.search, '/browse?row=genre-drama&sort=title');
    assert.ok(await page.locator('.quor-grid .quor-card').count() > 0);
    assert.equal(await page.locator('nav.browse-sort [aria-current=true]').innerText(), 'Title');
    await page.context().close();
  });
});
