import { describe, expect, test, vi } from 'vitest';
import { core } from '../lib/core';
import { compute_marks, NO_MARKS } from '../marks/marks';
import { createRequire } from 'node:module';
import { safe_chunks } from './chunks';
import { render_markdown, render_markdown_whole } from './render';
import { Writer } from './writer';

const loaded = core();
const missing = !loaded && !process.env['CI'];

function context() {
  return {
    core: loaded!,
    asset_url: (path: string) => `http://media/${path}`,
    sound_player: (url: string) => `<span class="player" data-src="${url}"></span>`,
  };
}

const render = (text: string, folder = 'tarnwick') => render_markdown(text, folder, NO_MARKS, context());
// The current text drawn with its marks against what was seen.
const marked = (seen: string, current: string) => render_markdown(current, 'tarnwick', compute_marks(seen, current), context());

describe.skipIf(missing)('the page rewrites', () => {
  test.each([
    ['a lone picture is a single media row', '![shot](../media/a.png)\n',
      '<div class="media-single"><img src="http://media/media/a.png" alt="shot" /></div><!--row-->\n'],
    ['two pictures on two lines of a paragraph make one row', '![a](a.png)\n![b](b.png)\n',
      '<div class="media-row"><img src="http://media/tarnwick/a.png" alt="a" /><img src="http://media/tarnwick/b.png" alt="b" /></div><!--row-->\n'],
    ['a picture and a word stay a paragraph', '![a](a.png) word\n',
      '<p><img src="http://media/tarnwick/a.png" alt="a" /> word</p>\n'],
    ['a video from the project root', '![The cut](/media/clip.mp4)\n',
      '<div class="media-single"><span class="media video"><span class="media-frame"><video src="http://media/media/clip.mp4" preload="metadata" playsinline></video><span class="play-badge" aria-hidden="true"><svg class="icon" viewBox="0 0 24 24" fill="currentColor" stroke="none" aria-hidden="true"><path d="M7 4v16l13-8z"></path></svg></span></span><span class="media-caption">The cut</span></span></div><!--row-->\n'],
    ['a sound gets the sound player', '![Take](take.wav)\n',
      '<div class="media-single"><span class="media audio"><span class="player" data-src="http://media/tarnwick/take.wav"></span><span class="media-caption">Take</span></span></div><!--row-->\n'],
    ['a picture from the web becomes a link, never a picture', '![logo *big*](https://example.com/a.png)\n',
      '<p><a href="https://example.com/a.png">logo <em>big</em></a></p>\n'],
    ['a data picture is drawn', '![dot](data:image/png;base64,AAAA)\n',
      '<div class="media-single"><img src="data:image/png;base64,AAAA" alt="dot" /></div><!--row-->\n'],
    ['a script address loses its target', '[run](javascript:alert(1))\n', '<p><a href="">run</a></p>\n'],
    ['a script address written with an entity too', '[run](java&#115;cript:alert(1))\n', '<p><a href="">run</a></p>\n'],
    ['an HTML page in a data address too', '<data:text/html,hi>\n', '<p><a href="">data:text/html,hi</a></p>\n'],
    ['a file address too', '[f](file:///etc/passwd)\n', '<p><a href="">f</a></p>\n'],
    ['a mail address keeps its target', '[mail](mailto:a@b.c)\n', '<p><a href="mailto:a@b.c">mail</a></p>\n'],
    ['HTML tags show as text', 'A <b onclick="x()">tag</b>\n', '<p>A &lt;b onclick=&quot;x()&quot;&gt;tag&lt;/b&gt;</p>\n'],
    ['an HTML block shows as text', '<script>alert(1)</script>\n', '<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\n'],
    ['dollar math and alert markers are plain text', '$x$\n\n> [!NOTE]\n> Hi\n',
      '<p>$x$</p>\n<blockquote>\n<p>[!NOTE]\nHi</p>\n</blockquote>\n'],
    ['a bare web address is no link', 'see https://example.com\n', '<p>see https://example.com</p>\n'],
  ])('%s', (_name, markdown, html) => {
    expect(render(markdown)).toBe(html);
  });

  test('a sound player asks for the players\' pass', () => {
    let asked = 0;
    render_markdown('![a](a.mp3) and ![b](b.ogg)\n', '', NO_MARKS, { ...context(), on_sound: () => { asked += 1; } });
    expect(asked).toBe(2);
  });
});

describe.skipIf(missing)('the change marks in the HTML', () => {
  test.each([
    ['a changed word', 'The quick fox.\n', 'The slow fox.\n',
      '<div class="changed">\n<p>The <del class="removed">quick</del><mark class="added">slow</mark> fox.</p>\n</div>\n'],
    ['no word marks in a text with an entity, still the wrapper', 'Tom &amp; Jerry run.\n', 'Tom &amp; Jerry walk.\n',
      '<div class="changed">\n<p>Tom &amp; Jerry walk.</p>\n</div>\n'],
    ['nor with a backslash escape', 'A \\* b c.\n', 'A \\* b d.\n', '<div class="changed">\n<p>A * b d.</p>\n</div>\n'],
    ['a removed emphasised word stands bare', 'Keep *this* word here.\n', 'Keep word here.\n',
      '<div class="changed">\n<p>Keep <del class="removed">this</del>word here.</p>\n</div>\n'],
    ['a line taken out of a code block follows that block as code', '```\none\ntwo\n```\n\nEnd.\n', '```\none\n```\n\nEnd.\n',
      '<pre><code>one\n</code></pre>\n<div class="removed" title="Taken out"><pre><code>two</code></pre></div>\n<p>End.</p>\n'],
    ['a removed list item stands before the item after it', '- one\n- two\n- three\n', '- one\n- three\n',
      '<ul>\n<li>one</li>\n<li class="removed" title="Taken out">two</li>\n<li>three</li>\n</ul>\n'],
    ['a changed item is marked, the list is not wrapped', '- one\n- two\n', '- one\n- two more\n',
      '<ul>\n<li>one</li>\n<li class="changed">two <mark class="added">more</mark></li>\n</ul>\n'],
    ['removed paragraphs come back as Markdown', 'A.\n\n*Old* text.\n\nB.\n', 'A.\n\nB.\n',
      '<p>A.</p>\n<div class="removed" title="Taken out"><p><em>Old</em> text.</p>\n</div>\n<p>B.</p>\n'],
    ['text removed at the end is written last', 'A.\n\nLast.\n', 'A.\n',
      '<p>A.</p>\n<div class="removed" title="Taken out"><p>Last.</p>\n</div>\n'],
    ['a new heading is changed', 'A.\n', '# New\n\nA.\n', '<div class="changed">\n<h1>New</h1>\n</div>\n<p>A.</p>\n'],
  ])('%s', (_name, seen, current, html) => {
    expect(marked(seen, current)).toBe(html);
  });

  test('marks land on UTF-8 offsets in text with wide characters', () => {
    expect(marked('Grüße 😀 hier.\n', 'Grüße 😀 dort.\n'))
      .toBe('<div class="changed">\n<p>Grüße 😀 <del class="removed">hier.</del><mark class="added">dort.</mark></p>\n</div>\n');
  });
});

describe.skipIf(missing)('a long text cut in parts renders as the whole does', () => {
  const require = createRequire(import.meta.url);
  const examples = (require('commonmark-spec') as { tests: { markdown: string }[] }).tests.map((example) => example.markdown.replaceAll('→', '\t'));
  const page = examples.filter((markdown) => !markdown.includes(']:')).join('\n\n');
  test('every spec example, one after the other on one page', () => {
    expect(safe_chunks(page).length).toBeGreaterThan(100);
    expect(render_markdown(page, 'tarnwick', NO_MARKS, context())).toBe(render_markdown_whole(page, 'tarnwick', NO_MARKS, context()));
  });

  test('with marks placed across the parts', () => {
    const seen = 'One.\n\n```\ncode a\ncode b\n```\n\nTwo words here.\n\n- a\n- b\n\nGone.\n\nEnd.\n';
    const current = 'One more.\n\n```\ncode a\n```\n\nTwo new words here.\n\n- a\n- c\n- b\n\nEnd.\n';
    const marks = compute_marks(seen, current);
    expect(safe_chunks(current).length).toBe(4);
    expect(render_markdown(current, '', marks, context())).toBe(render_markdown_whole(current, '', marks, context()));
  });

  test('a fence, an HTML comment and definitions keep what they reach whole', () => {
    expect(safe_chunks('```\na\n\nb\n```\n\nc\n')).toEqual([[0, 14], [14, 16]]);
    expect(safe_chunks('<!--\n\nx\n-->\n\ny\n')).toEqual([[0, 13], [13, 15]]);
    expect(safe_chunks('[a]\n\n[a]: /u\n')).toEqual([[0, 13]]);
  });
});

describe.skipIf(missing)('the parts remembered', () => {
  test('a long page shown after another long page still finds its own parts rendered', () => {
    const page = (name: string) => Array.from({ length: 3000 }, (_, i) => `## ${name} ${i}\n\nA paragraph of ${name}.\n\n`).join('');
    const first = page('first');
    const html = render(first);
    render(page('second'));
    const writes = vi.spyOn(Writer.prototype, 'write');
    expect(render(first)).toBe(html);
    expect(writes).not.toHaveBeenCalled();
    writes.mockRestore();
  });
});
