// Our HTML writer over the parser's events, with the page's rewrites made
// as it goes: links that could leave the application lose their target,
// project pictures, videos and sounds become the page's media, raw HTML
// becomes text, paragraphs of media become rows, and the change marks are
// placed through the events' source ranges. Block output follows the
// CommonMark reference renderer (every block on its own line).

import { decodeNamedCharacterReference } from 'decode-named-character-reference';
import { decodeNumericCharacterReference } from 'micromark-util-decode-numeric-character-reference';
import { normalizeIdentifier } from 'micromark-util-normalize-identifier';
import { normalizeUri } from 'micromark-util-sanitize-uri';
import { PLAY_ICON } from '../lib/play_icon';
import type { PieceMarks } from '../marks/marks';
import { Offsets } from '../marks/offsets';
import { escape_html } from './escape';
import { type Event, type Token, markdown_events } from './events';
import { link_allowed } from './scheme';

/** What the writer asks of the page for pictures, videos and sounds. */
export interface MediaRules {
  /** The project path of a picture target, or undefined. */
  resolve(target: string): string | undefined;
  kind(path: string): 'video' | 'audio' | 'picture';
  asset_url(path: string): string;
  /** The sound player's markup for an address. */
  sound_player(url: string): string;
  /** Called once per sound player written. */
  on_sound?: () => void;
  /** Renders removed text as Markdown without marks. */
  render_plain(text: string): string;
}

type Media =
  | { as: 'image'; src: string; title: string | undefined }
  | { as: 'video'; src: string }
  | { as: 'audio'; src: string }
  | { as: 'link'; href: string; title: string | undefined };

interface Definition {
  destination: string;
  title: string | undefined;
}

interface ListFrame {
  kind: 'list';
  tight: boolean;
  ordered: boolean;
  items: number;
  // Items of a top-level list: [start, end) in bytes of each.
  item_ranges?: [number, number][];
}

type Frame = ListFrame | { kind: 'quote' } | { kind: 'footnote' };

const BLOCKS = new Set([
  'paragraph', 'atxHeading', 'setextHeading', 'thematicBreak', 'blockQuote', 'listOrdered', 'listUnordered',
  'codeFenced', 'codeIndented', 'htmlFlow', 'table', 'definition', 'gfmFootnoteDefinition',
]);
const TEXT = new Set(['data', 'characterEscape', 'characterReference']);
// Containers whose line endings only separate blocks.
const FLOW = new Set([
  'blockQuote', 'listOrdered', 'listUnordered', 'content', 'setextHeading', 'table', 'tableHead', 'tableBody',
  'tableRow', 'gfmFootnoteDefinition', 'htmlFlow', 'definition',
]);
// Tokens that write nothing themselves.
const QUIET = new Set([
  'content', 'linePrefix', 'lineSuffix', 'whitespace', 'lineEndingBlank', 'blockQuotePrefix', 'listItemIndent',
  'emphasisSequence', 'strongSequence', 'strikethroughSequence', 'codeTextSequence', 'codeTextPadding',
  'thematicBreakSequence', 'atxHeadingSequence', 'emphasisText', 'strongText', 'strikethroughText', 'atxHeadingText',
  'tableCellDivider', 'tableContent',
]);

function taken_out(text: string): string {
  return escape_html(text.replace(/[*`]/g, ''));
}

export class Writer {
  private readonly events: Event[];
  private readonly pairs: Int32Array;
  // The enter event of the token open around each event (-1 at the top).
  private readonly parents: Int32Array;
  private readonly text: string;
  private readonly shift: number;
  private readonly offsets: Offsets;
  private out: string[] = [];
  private last = '\n';
  private plain = 0;
  private images = 0;
  private readonly frames: Frame[] = [];
  private readonly definitions = new Map<string, Definition>();
  private readonly footnotes = new Map<string, [number, number]>();
  private readonly called: string[] = [];
  private readonly calls = new Map<string, number>();
  private media_breaks = 0;
  // The marks, in UTF-16 indices of the text.
  private readonly changed: [number, number][];
  private readonly added: [number, number][];
  private readonly removed_words: { at: number; text: string }[];
  private readonly removed_lines: { at: number; text: string; placed: boolean }[];
  private removed_word_next = 0;
  private added_next = 0;
  private no_marks = 0;
  private previous_block: { code: boolean; start: number; end: number } | undefined;
  private code_value_open = false;
  private first_code_line_end = false;
  private table_align: (string | null)[] = [];
  private table_cell = 0;
  private in_head = false;

  constructor(text: string, marks: PieceMarks, private readonly media: MediaRules) {
    // The parser skips a byte-order mark and counts from after it.
    this.shift = text.charCodeAt(0) === 0xfeff ? 1 : 0;
    this.text = text;
    this.events = markdown_events(this.shift ? text.slice(1) : text);
    this.offsets = new Offsets(text);
    this.pairs = new Int32Array(this.events.length);
    this.parents = new Int32Array(this.events.length);
    const open: number[] = [];
    this.events.forEach(([kind], i) => {
      if (kind === 'enter') {
        this.parents[i] = open.length > 0 ? open[open.length - 1]! : -1;
        open.push(i);
        return;
      }
      const enter = open.pop()!;
      this.parents[i] = this.parents[enter]!;
      this.pairs[enter] = i;
      this.pairs[i] = enter;
    });
    const index = (byte: number) => this.offsets.to_index(byte);
    this.changed = marks.changed_lines.map((range) => [index(range.start), index(range.end)]);
    this.added = marks.added_words.map((range) => [index(range.start), index(range.end)]);
    this.removed_words = marks.removed_words.map((removed) => ({ at: index(removed.offset), text: removed.text }));
    this.removed_lines = marks.removed_lines.map((removed) => ({ at: index(removed.offset), text: removed.text, placed: false }));
    this.collect();
  }

  private start(i: number): number {
    return this.events[i]![1].start.offset + this.shift;
  }

  private end(i: number): number {
    return this.events[i]![1].end.offset + this.shift;
  }

  private source(token: Token): string {
    return this.text.slice(token.start.offset + this.shift, token.end.offset + this.shift);
  }

  private type(i: number): string {
    return this.events[i]![1].type;
  }

  // Definitions and footnote definitions may come after their use.
  private collect(): void {
    const events = this.events;
    for (let i = 0; i < events.length; i += 1) {
      if (events[i]![0] !== 'enter')
        continue;
      const type = this.type(i);
      if (type === 'definition') {
        let label = '';
        let destination = '';
        let title: string | undefined;
        for (let j = i + 1; j < this.pairs[i]!; j += 1) {
          if (events[j]![0] !== 'enter')
            continue;
          const inner = this.type(j);
          if (inner === 'definitionLabelString')
            label = this.source(events[j]![1]);
          else if (inner === 'definitionDestinationString')
            destination = this.decoded(j + 1, this.pairs[j]!);
          else if (inner === 'definitionTitleString')
            title = this.decoded(j + 1, this.pairs[j]!);
        }
        const id = normalizeIdentifier(label);
        if (!this.definitions.has(id))
          this.definitions.set(id, { destination, title });
        i = this.pairs[i]!;
      } else if (type === 'gfmFootnoteDefinition') {
        for (let j = i + 1; j < this.pairs[i]!; j += 1) {
          if (events[j]![0] === 'enter' && this.type(j) === 'gfmFootnoteDefinitionLabelString') {
            const id = normalizeIdentifier(this.source(events[j]![1])).toLowerCase();
            if (!this.footnotes.has(id))
              this.footnotes.set(id, [i, this.pairs[i]!]);
            break;
          }
        }
      }
    }
  }

  // The text of a string token's children: escapes and references decoded.
  private decoded(from: number, to: number): string {
    let value = '';
    for (let i = from; i < to; i += 1) {
      const [kind, token] = this.events[i]!;
      if (kind !== 'enter')
        continue;
      switch (token.type) {
        case 'data':
        case 'lineEnding':
          value += this.source(token);
          break;
        case 'characterEscapeValue':
          value += this.source(token);
          break;
        case 'characterReference':
          value += this.reference(i);
          i = this.pairs[i]!;
          break;
        default:
      }
    }
    return value;
  }

  private reference(enter: number): string {
    let marker = '';
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      const [kind, token] = this.events[j]!;
      if (kind !== 'enter')
        continue;
      if (token.type === 'characterReferenceMarkerNumeric')
        marker = 'numeric';
      else if (token.type === 'characterReferenceMarkerHexadecimal')
        marker = 'hexadecimal';
      else if (token.type === 'characterReferenceValue') {
        const value = this.source(token);
        if (marker === '')
          return decodeNamedCharacterReference(value) || '';
        return decodeNumericCharacterReference(value, marker === 'numeric' ? 10 : 16);
      }
    }
    return '';
  }

  private tag(html: string): void {
    if (this.plain > 0 || html === '')
      return;
    this.out.push(html);
    this.last = html;
  }

  private raw(text: string): void {
    if (text === '')
      return;
    this.out.push(text);
    this.last = text;
  }

  private cr(): void {
    if (!this.last.endsWith('\n'))
      this.tag('\n');
  }

  /** The whole text as HTML. */
  write(): string {
    this.walk(0, this.events.length);
    this.place_removed_lines(Infinity);
    this.write_footnotes();
    return this.out.join('');
  }

  private top_level(): boolean {
    return this.frames.length === 0;
  }

  private walk(from: number, to: number): void {
    const events = this.events;
    let block_depth = 0;
    for (let i = from; i < to; i += 1) {
      const [kind, token] = events[i]!;
      const type = token.type;
      const block = BLOCKS.has(type);
      if (kind === 'exit') {
        const next = this.exit(i);
        if (block) {
          block_depth -= 1;
          if (block_depth === 0 && this.top_level())
            this.exit_top_block(i);
        }
        if (next !== undefined)
          i = next;
        continue;
      }
      if (type === 'definition' || type === 'gfmFootnoteDefinition') {
        i = this.pairs[i]!;
        continue;
      }
      const top = block && block_depth === 0 && this.top_level();
      if (top)
        this.enter_top_block(i);
      if (block)
        block_depth += 1;
      const next = this.enter(i);
      if (next === undefined)
        continue;
      // A block written whole at its start.
      if (block && next >= this.pairs[i]!) {
        block_depth -= 1;
        if (top)
          this.exit_top_block(this.pairs[i]!);
      }
      i = next;
    }
  }

  private overlaps_changed(start: number, end: number): boolean {
    // The ranges are in order and apart: the first that ends after `start` decides.
    let lo = 0;
    let hi = this.changed.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.changed[mid]![1] <= start)
        lo = mid + 1;
      else
        hi = mid;
    }
    const range = this.changed[lo];
    return range !== undefined && range[0] < end;
  }

  private enter_top_block(i: number): void {
    if (this.no_marks > 0)
      return;
    const start = this.start(i);
    this.place_removed_lines(start);
    const type = this.type(i);
    if (type !== 'listOrdered' && type !== 'listUnordered' && this.overlaps_changed(start, this.end(i))) {
      this.cr();
      this.tag('<div class="changed">');
    }
  }

  private exit_top_block(i: number): void {
    const enter = this.pairs[i]!;
    const type = this.type(enter);
    if (this.no_marks > 0)
      return;
    const start = this.start(enter);
    const end = this.end(enter);
    this.previous_block = { code: type === 'codeFenced' || type === 'codeIndented' || type === 'table', start, end };
    if (type !== 'listOrdered' && type !== 'listUnordered' && this.overlaps_changed(start, end)) {
      this.cr();
      this.tag('</div>\n');
    }
  }

  private place_removed_lines(limit: number): void {
    for (const removed of this.removed_lines) {
      if (removed.placed || removed.at > limit)
        continue;
      removed.placed = true;
      const block = this.previous_block;
      this.cr();
      if (block?.code && block.start < removed.at && removed.at < block.end)
        this.tag(`<div class="removed" title="Taken out"><pre><code>${escape_html(removed.text.replace(/[\r\n]+$/, ''))}</code></pre></div>\n`);
      else
        this.tag(`<div class="removed" title="Taken out">${this.media.render_plain(removed.text)}</div>\n`);
    }
  }

  private list_frame(): ListFrame | undefined {
    const frame = this.frames[this.frames.length - 1];
    return frame?.kind === 'list' ? frame : undefined;
  }

  private enter(i: number): number | undefined {
    const token = this.events[i]![1];
    const type = token.type;
    if (QUIET.has(type))
      return undefined;
    if (TEXT.has(type))
      return this.text_run(i);
    switch (type) {
      case 'paragraph':
        return this.enter_paragraph(i);
      case 'atxHeading':
        this.cr();
        this.tag(`<h${this.heading_rank(i)}>`);
        return undefined;
      case 'setextHeading':
        this.cr();
        this.tag(`<h${this.heading_rank(i)}>`);
        return undefined;
      case 'setextHeadingText':
        return undefined;
      case 'setextHeadingLine':
        return this.pairs[i];
      case 'thematicBreak':
        this.cr();
        this.tag('<hr />\n');
        return undefined;
      case 'blockQuote':
        this.cr();
        this.tag('<blockquote>\n');
        this.frames.push({ kind: 'quote' });
        return undefined;
      case 'listOrdered':
      case 'listUnordered':
        return this.enter_list(i);
      case 'listItemPrefix':
        return this.enter_item(i);
      case 'codeFenced':
        return this.enter_fenced(i);
      case 'codeIndented':
        this.cr();
        this.tag('<pre><code>');
        this.code_value_open = false;
        this.first_code_line_end = false;
        return undefined;
      case 'codeFlowValue':
        this.code_text(i);
        this.code_value_open = true;
        return undefined;
      case 'htmlFlow':
        this.cr();
        this.tag('<p>');
        this.raw(escape_html(this.html_source(i)));
        this.tag('</p>\n');
        return this.pairs[i];
      case 'htmlText':
        this.raw(escape_html(this.html_source(i)));
        return this.pairs[i];
      case 'lineEnding':
        this.line_ending(i);
        return undefined;
      case 'hardBreakEscape':
      case 'hardBreakTrailing':
        if (this.media_breaks === 0)
          this.tag('<br />');
        return this.pairs[i];
      case 'emphasis':
        this.tag('<em>');
        return undefined;
      case 'strong':
        this.tag('<strong>');
        return undefined;
      case 'strikethrough':
        this.tag('<del>');
        return undefined;
      case 'codeText':
        this.tag('<code>');
        return undefined;
      case 'codeTextData':
        this.raw(escape_html(this.table_cell > 0 ? this.source(token).replace(/\\\|/g, '|') : this.source(token)));
        return undefined;
      case 'autolink':
        return this.autolink(i);
      case 'link':
      case 'image':
        return this.enter_media(i);
      case 'gfmFootnoteCall':
        return this.footnote_call(i);
      case 'taskListCheck':
        this.tag(`<input${this.checked(i) ? ' checked=""' : ''} disabled="" type="checkbox" />`);
        return this.pairs[i];
      case 'table':
        return this.enter_table(i);
      case 'tableHead':
        this.in_head = true;
        this.tag('<thead>\n');
        return undefined;
      case 'tableBody':
        this.tag('<tbody>\n');
        return undefined;
      case 'tableDelimiterRow':
        return this.pairs[i];
      case 'tableRow':
        this.cr();
        this.tag('<tr>\n');
        this.table_cell = 0;
        return undefined;
      case 'tableHeader':
      case 'tableData':
        return this.enter_cell(i);
      default:
        return undefined;
    }
  }

  private exit(i: number): number | undefined {
    const type = this.type(i);
    switch (type) {
      case 'paragraph':
        this.exit_paragraph(i);
        return;
      case 'atxHeading':
      case 'setextHeading':
        this.tag(`</h${this.heading_rank(this.pairs[i]!)}>\n`);
        return;
      case 'blockQuote':
        this.frames.pop();
        this.cr();
        this.tag('</blockquote>\n');
        return;
      case 'listOrdered':
      case 'listUnordered': {
        const frame = this.frames.pop() as ListFrame;
        if (frame.items > 0)
          this.tag('</li>\n');
        this.tag(frame.ordered ? '</ol>\n' : '</ul>\n');
        return;
      }
      case 'codeFenced':
      case 'codeIndented':
        if (this.code_value_open)
          this.raw('\n');
        this.code_value_open = false;
        this.tag('</code></pre>\n');
        return;
      case 'emphasis':
        this.tag('</em>');
        return;
      case 'strong':
        this.tag('</strong>');
        return;
      case 'strikethrough':
        this.tag('</del>');
        return;
      case 'codeText':
        this.tag('</code>');
        return;
      case 'labelText':
        return this.exit_label();
      case 'table':
        this.tag('</table>\n');
        return;
      case 'tableHead':
        this.in_head = false;
        this.tag('</thead>\n');
        return;
      case 'tableBody':
        this.tag('</tbody>\n');
        return;
      case 'tableRow':
        this.exit_row();
        return;
      case 'tableHeader':
      case 'tableData':
        this.tag(this.in_head ? '</th>\n' : '</td>\n');
        return;
      default:
    }
  }

  private heading_rank(enter: number): number {
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      const type = this.type(j);
      if (type === 'atxHeadingSequence')
        return this.source(this.events[j]![1]).length;
      if (type === 'setextHeadingLineSequence')
        return this.source(this.events[j]![1]).startsWith('=') ? 1 : 2;
    }
    return 1;
  }

  private html_source(enter: number): string {
    let text = '';
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      const [kind, token] = this.events[j]!;
      if (kind !== 'enter')
        continue;
      if (token.type === 'htmlFlowData' || token.type === 'htmlTextData' || token.type === 'lineEnding')
        text += this.source(token);
    }
    return text;
  }

  private line_ending(i: number): void {
    const parent = this.parent_of(i);
    if (parent === 'codeFenced' || parent === 'codeIndented') {
      if (parent === 'codeFenced' && !this.first_code_line_end) {
        this.first_code_line_end = true;
        return;
      }
      this.raw('\n');
      this.code_value_open = false;
      return;
    }
    if (parent === 'codeText') {
      this.raw(' ');
      return;
    }
    if (parent !== undefined && !FLOW.has(parent) && this.media_breaks === 0)
      this.raw('\n');
  }

  private parent_of(i: number): string | undefined {
    const parent = this.parents[i]!;
    return parent < 0 ? undefined : this.type(parent);
  }

  private enter_paragraph(i: number): number | undefined {
    const list = this.list_frame();
    if (list?.tight && this.frames.length > 0) {
      return undefined;
    }
    const count = this.media_count(i);
    if (count > 0) {
      this.cr();
      this.tag(`<div class="${count >= 2 ? 'media-row' : 'media-single'}">`);
      this.media_breaks += 1;
      return undefined;
    }
    this.cr();
    this.tag('<p>');
    return undefined;
  }

  private exit_paragraph(i: number): void {
    const list = this.list_frame();
    if (list?.tight && this.frames.length > 0)
      return;
    if (this.media_count(this.pairs[i]!) > 0) {
      this.media_breaks -= 1;
      this.tag('</div><!--row-->\n');
      return;
    }
    this.tag('</p>\n');
  }

  private readonly media_counts = new Map<number, number>();

  // How many pictures and media a paragraph of media only holds; 0 for an
  // ordinary paragraph.
  private media_count(enter: number): number {
    const known = this.media_counts.get(enter);
    if (known !== undefined)
      return known;
    let count = 0;
    const end = this.pairs[enter]!;
    for (let j = enter + 1; j < end; j += 1) {
      const [kind, token] = this.events[j]!;
      if (kind !== 'enter')
        continue;
      const type = token.type;
      if (type === 'image') {
        if (this.media_of(j).as === 'link') {
          count = 0;
          break;
        }
        count += 1;
        j = this.pairs[j]!;
        continue;
      }
      if (type === 'data' && /^\s*$/.test(this.source(token))) {
        j = this.pairs[j]!;
        continue;
      }
      if (type === 'lineEnding' || type === 'hardBreakEscape' || type === 'hardBreakTrailing' || type === 'lineSuffix'
        || type === 'linePrefix' || type === 'whitespace' || type === 'blockQuotePrefix') {
        j = this.pairs[j]!;
        continue;
      }
      count = 0;
      break;
    }
    this.media_counts.set(enter, count);
    return count;
  }

  private enter_list(i: number): number | undefined {
    const ordered = this.type(i) === 'listOrdered';
    const frame: ListFrame = { kind: 'list', tight: !this.loose(i), ordered, items: 0 };
    if (this.top_level() && this.no_marks === 0)
      frame.item_ranges = this.item_ranges(i);
    this.cr();
    if (ordered) {
      const start = this.first_value(i);
      this.tag(start !== undefined && start !== 1 ? `<ol start="${start}">\n` : '<ol>\n');
    } else {
      this.tag('<ul>\n');
    }
    this.frames.push(frame);
    return undefined;
  }

  private first_value(enter: number): number | undefined {
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      if (this.type(j) === 'listItemValue')
        return Number.parseInt(this.source(this.events[j]![1]), 10);
    }
    return undefined;
  }

  // A list is loose when a blank line stands between its items or between
  // two blocks of one item (blank lines inside nested containers and right
  // after an item's marker do not count).
  private loose(enter: number): boolean {
    let nested = 0;
    let after_marker = false;
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      const [kind, token] = this.events[j]!;
      if (token._container) {
        nested += kind === 'enter' ? 1 : -1;
        after_marker = false;
        continue;
      }
      if (nested > 0)
        continue;
      const type = token.type;
      if (type === 'listItemPrefix') {
        if (kind === 'exit')
          after_marker = true;
        else
          j = this.pairs[j]! - 1;
        continue;
      }
      if (type === 'linePrefix')
        continue;
      if (type === 'lineEndingBlank') {
        if (kind === 'enter') {
          if (!after_marker)
            return true;
          after_marker = false;
        }
        continue;
      }
      after_marker = false;
    }
    return false;
  }

  private item_ranges(enter: number): [number, number][] {
    const starts: number[] = [];
    let nested = 0;
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      const [kind, token] = this.events[j]!;
      if (token._container) {
        nested += kind === 'enter' ? 1 : -1;
        continue;
      }
      if (nested === 0 && kind === 'enter' && token.type === 'listItemPrefix')
        starts.push(this.start(j));
    }
    const end = this.end(enter);
    return starts.map((start, n) => [start, starts[n + 1] ?? end]);
  }

  private enter_item(i: number): number {
    const frame = this.list_frame()!;
    if (frame.items > 0)
      this.tag('</li>\n');
    const range = frame.item_ranges?.[frame.items];
    frame.items += 1;
    if (range) {
      this.removed_items(range[0]);
      this.tag(this.overlaps_changed(range[0], range[1]) ? '<li class="changed">' : '<li>');
    } else {
      this.tag('<li>');
    }
    return this.pairs[i]!;
  }

  private removed_items(limit: number): void {
    for (const removed of this.removed_lines) {
      if (removed.placed || removed.at > limit)
        continue;
      removed.placed = true;
      for (const item of split_items(removed.text)) {
        let html = this.media.render_plain(item).trimEnd();
        if (html.startsWith('<p>') && html.endsWith('</p>') && html.indexOf('<p>', 1) < 0)
          html = html.slice(3, -4);
        this.cr();
        this.tag(`<li class="removed" title="Taken out">${html}</li>\n`);
      }
    }
  }

  private enter_fenced(i: number): number | undefined {
    this.cr();
    let info = '';
    for (let j = i + 1; j < this.pairs[i]!; j += 1) {
      if (this.type(j) === 'codeFencedFence') {
        for (let k = j + 1; k < this.pairs[j]!; k += 1) {
          if (this.events[k]![0] === 'enter' && this.type(k) === 'codeFencedFenceInfo') {
            info = this.decoded(k + 1, this.pairs[k]!);
            break;
          }
        }
        break;
      }
    }
    this.tag(info ? `<pre><code class="language-${escape_html(info)}">` : '<pre><code>');
    this.code_value_open = false;
    this.first_code_line_end = false;
    // Skip the opening fence; the closing one writes nothing.
    for (let j = i + 1; j < this.pairs[i]!; j += 1) {
      if (this.events[j]![0] === 'enter' && this.type(j) === 'codeFencedFence')
        return this.pairs[j];
    }
    return undefined;
  }

  private code_text(i: number): void {
    const start = this.start(i);
    const end = this.end(i);
    // A line of code may begin inside a tab, part of which is indentation.
    const [, token, context] = this.events[i]!;
    const value = context.sliceSerialize(token);
    this.marked_text(value, start, end, value === this.text.slice(start, end));
  }

  // A run of text tokens written as one text; it gets word marks when it
  // is exactly its source (no escapes or references in it).
  private text_run(i: number): number {
    let value = '';
    let j = i;
    let last = i;
    while (j < this.events.length) {
      const [kind, token] = this.events[j]!;
      if (kind !== 'enter' || !TEXT.has(token.type))
        break;
      if (token.type === 'data')
        value += this.source(token);
      else if (token.type === 'characterEscape')
        value += this.source(token).slice(1);
      else
        value += this.reference(j);
      last = this.pairs[j]!;
      j = last + 1;
    }
    const start = this.start(i);
    const end = this.end(last);
    this.marked_text(value, start, end, value === this.text.slice(start, end));
    return last;
  }

  private marked_text(value: string, start: number, end: number, exact: boolean): void {
    if (!exact || this.images > 0 || this.plain > 0 || this.no_marks > 0 || (this.added.length === 0 && this.removed_words.length === 0)) {
      this.raw(escape_html(value));
      return;
    }
    const cuts = new Set<number>([start, end]);
    while (this.added_next < this.added.length && this.added[this.added_next]![1] <= start)
      this.added_next += 1;
    const inside: [number, number][] = [];
    for (let n = this.added_next; n < this.added.length && this.added[n]![0] < end; n += 1) {
      const [a, b] = this.added[n]!;
      inside.push([a, b]);
      if (a > start)
        cuts.add(a);
      if (b < end)
        cuts.add(b);
    }
    while (this.removed_word_next < this.removed_words.length && this.removed_words[this.removed_word_next]!.at < start)
      this.removed_word_next += 1;
    const words: { at: number; text: string }[] = [];
    while (this.removed_word_next < this.removed_words.length && this.removed_words[this.removed_word_next]!.at <= end) {
      const word = this.removed_words[this.removed_word_next]!;
      words.push(word);
      cuts.add(word.at);
      this.removed_word_next += 1;
    }
    const points = [...cuts].sort((x, y) => x - y);
    let w = 0;
    for (let p = 0; p < points.length; p += 1) {
      const at = points[p]!;
      while (w < words.length && words[w]!.at === at) {
        this.tag(`<del class="removed">${taken_out(words[w]!.text)}</del>`);
        w += 1;
      }
      const next = points[p + 1];
      if (next === undefined)
        break;
      const piece = escape_html(this.text.slice(at, next));
      if (inside.some(([a, b]) => a <= at && next <= b))
        this.tag(`<mark class="added">${piece}</mark>`);
      else
        this.raw(piece);
    }
  }

  private autolink(i: number): number {
    for (let j = i + 1; j < this.pairs[i]!; j += 1) {
      const type = this.type(j);
      if (type !== 'autolinkProtocol' && type !== 'autolinkEmail')
        continue;
      const written = this.source(this.events[j]![1]);
      const target = type === 'autolinkEmail' ? `mailto:${written}` : written;
      this.tag(`<a href="${this.href(target)}">`);
      this.raw(escape_html(written));
      this.tag('</a>');
      break;
    }
    return this.pairs[i]!;
  }

  private href(target: string): string {
    const encoded = normalizeUri(target);
    return link_allowed(encoded) ? escape_html(encoded) : '';
  }

  private readonly media_info = new Map<number, Media>();
  private readonly media_stack: { media: Media; exit: number }[] = [];

  // Where a link or picture points: its resource, or the definition its
  // reference names.
  private destination(enter: number): { destination: string; title: string | undefined; label_text: number | undefined } | undefined {
    let label_text: number | undefined;
    let label_source = '';
    let reference: string | undefined;
    let destination: string | undefined;
    let title: string | undefined;
    for (let j = enter + 1; j < this.pairs[enter]!; j += 1) {
      const [kind, token] = this.events[j]!;
      if (kind !== 'enter')
        continue;
      switch (token.type) {
        case 'labelText':
          label_text = j;
          label_source = this.source(token);
          j = this.pairs[j]!;
          break;
        case 'resource':
          destination = '';
          break;
        case 'resourceDestinationString':
          destination = this.decoded(j + 1, this.pairs[j]!);
          j = this.pairs[j]!;
          break;
        case 'resourceTitleString':
          title = this.decoded(j + 1, this.pairs[j]!);
          j = this.pairs[j]!;
          break;
        case 'referenceString':
          reference = this.source(token);
          break;
        default:
      }
    }
    if (destination !== undefined)
      return { destination, title, label_text };
    const definition = this.definitions.get(normalizeIdentifier(reference ?? label_source));
    if (!definition)
      return undefined;
    return { destination: definition.destination, title: definition.title, label_text };
  }

  private media_of(enter: number): Media {
    const known = this.media_info.get(enter);
    if (known)
      return known;
    const found = this.destination(enter) ?? { destination: '', title: undefined, label_text: undefined };
    let media: Media;
    if (this.type(enter) === 'link') {
      media = { as: 'link', href: this.href(found.destination), title: found.title };
    } else {
      const path = this.media.resolve(found.destination);
      if (path !== undefined) {
        const kind = this.media.kind(path);
        const src = escape_html(this.media.asset_url(path));
        media = kind === 'picture' ? { as: 'image', src, title: found.title } : { as: kind, src };
      } else if (found.destination.startsWith('data:image/')) {
        media = { as: 'image', src: escape_html(normalizeUri(found.destination)), title: found.title };
      } else {
        media = { as: 'link', href: this.href(found.destination), title: undefined };
      }
    }
    this.media_info.set(enter, media);
    return media;
  }

  private enter_media(i: number): number {
    const media = this.media_of(i);
    const found = this.destination(i);
    const exit = this.pairs[i]!;
    const title = (value: string | undefined) => (value ? ` title="${escape_html(value)}"` : '');
    switch (media.as) {
      case 'link':
        this.tag(`<a href="${media.href}"${title(media.title)}>`);
        break;
      case 'image':
        this.tag(`<img src="${media.src}" alt="`);
        this.plain += 1;
        break;
      case 'video':
        this.tag(`<span class="media video"><span class="media-frame"><video src="${media.src}" preload="metadata" playsinline></video><span class="play-badge" aria-hidden="true">${PLAY_ICON}</span></span><span class="media-caption">`);
        break;
      case 'audio':
        this.tag(`<span class="media audio">${this.media.sound_player(media.src)}<span class="media-caption">`);
        this.media.on_sound?.();
        break;
    }
    if (this.type(i) === 'image')
      this.images += 1;
    this.media_stack.push({ media, exit });
    if (found?.label_text === undefined)
      return this.exit_label() ?? exit;
    return found.label_text;
  }

  /** Closes the innermost link or picture; the walk goes on at its exit. */
  private exit_label(): number | undefined {
    const top = this.media_stack.pop();
    if (!top)
      return undefined;
    const media = top.media;
    const image = this.type(this.pairs[top.exit]!) === 'image';
    if (image)
      this.images -= 1;
    switch (media.as) {
      case 'link':
        this.tag('</a>');
        break;
      case 'image':
        this.plain -= 1;
        this.tag(`"${media.title ? ` title="${escape_html(media.title)}"` : ''} />`);
        break;
      case 'video':
      case 'audio':
        this.tag('</span></span>');
        break;
    }
    return top.exit;
  }

  private footnote_call(i: number): number {
    let label = '';
    for (let j = i + 1; j < this.pairs[i]!; j += 1) {
      if (this.type(j) === 'gfmFootnoteCallString') {
        label = this.source(this.events[j]![1]);
        break;
      }
    }
    const id = normalizeIdentifier(label).toLowerCase();
    const safe = escape_html(normalizeUri(id));
    let index = this.called.indexOf(id);
    if (index < 0) {
      this.called.push(id);
      index = this.called.length - 1;
    }
    const count = (this.calls.get(id) ?? 0) + 1;
    this.calls.set(id, count);
    const ref = `user-content-fnref-${safe}${count > 1 ? `-${count}` : ''}`;
    this.tag(`<sup><a href="#user-content-fn-${safe}" id="${ref}" data-footnote-ref="" aria-describedby="footnote-label">`);
    this.raw(String(index + 1));
    this.tag('</a></sup>');
    return this.pairs[i]!;
  }

  private write_footnotes(): void {
    if (this.called.length === 0)
      return;
    this.cr();
    this.tag('<section data-footnotes="" class="footnotes"><h2 id="footnote-label" class="sr-only">Footnotes</h2>\n<ol>\n');
    for (let n = 0; n < this.called.length; n += 1) {
      const id = this.called[n]!;
      const range = this.footnotes.get(id);
      const safe = escape_html(normalizeUri(id));
      const count = this.calls.get(id) ?? 1;
      let backrefs = '';
      for (let c = 1; c <= count; c += 1) {
        const ref = c > 1 ? `${safe}-${c}` : safe;
        backrefs += `${c > 1 ? ' ' : ''}<a href="#user-content-fnref-${ref}" data-footnote-backref="" aria-label="Back to reference ${n + 1}${c > 1 ? `-${c}` : ''}" class="data-footnote-backref">↩${c > 1 ? `<sup>${c}</sup>` : ''}</a>`;
      }
      this.tag(`<li id="user-content-fn-${safe}">\n`);
      const body = this.footnote_body(range);
      const close = body.lastIndexOf('</p>');
      if (close >= 0 && body.slice(close).trim() === '</p>')
        this.tag(`${body.slice(0, close)} ${backrefs}</p>\n`);
      else
        this.tag(`${body}${body === '' || body.endsWith('\n') ? '' : '\n'}<p>${backrefs}</p>\n`);
      this.tag('</li>\n');
    }
    this.tag('</ol>\n</section>');
  }

  private footnote_body(range: [number, number] | undefined): string {
    if (!range)
      return '';
    const saved = this.out;
    const saved_last = this.last;
    this.out = [];
    this.last = '\n';
    this.no_marks += 1;
    this.frames.push({ kind: 'footnote' });
    let start = range[0] + 1;
    while (start < range[1] && this.type(start).startsWith('gfmFootnoteDefinition'))
      start = this.pairs[start]! + 1;
    this.walk(start, range[1]);
    this.frames.pop();
    this.no_marks -= 1;
    const body = this.out.join('').replace(/\n+$/, '');
    this.out = saved;
    this.last = saved_last;
    return body;
  }

  private checked(i: number): boolean {
    for (let j = i + 1; j < this.pairs[i]!; j += 1) {
      if (this.type(j) === 'taskListCheckValueChecked')
        return true;
    }
    return false;
  }

  private enter_table(i: number): number | undefined {
    const align = (this.events[i]![1] as Token & { _align?: (string | null)[] })._align ?? [];
    this.table_align = align.map((value) => (value === 'none' ? null : value));
    this.cr();
    this.tag('<table>\n');
    return undefined;
  }

  private enter_cell(i: number): number | undefined {
    const column = this.table_cell;
    this.table_cell += 1;
    if (column >= this.table_align.length)
      return this.pairs[i];
    const align = this.table_align[column];
    const name = this.in_head ? 'th' : 'td';
    this.tag(`<${name}${align ? ` align="${align}"` : ''}>`);
    return undefined;
  }

  private exit_row(): void {
    const name = this.in_head ? 'th' : 'td';
    for (let column = this.table_cell; column < this.table_align.length; column += 1) {
      const align = this.table_align[column];
      this.tag(`<${name}${align ? ` align="${align}"` : ''}></${name}>\n`);
    }
    this.tag('</tr>\n');
  }
}

/** The items of removed list text: a marker begins one, other lines go on the one before. */
export function split_items(text: string): string[] {
  const items: string[] = [];
  for (const raw_line of text.split('\n')) {
    const line = raw_line.replace(/\r$/, '').trimStart();
    const marker = /^(?:[-*+] |[0-9]+[.)] )/.exec(line);
    if (marker) {
      items.push(line.slice(marker[0].length));
      continue;
    }
    if (line.trim() === '' || items.length === 0)
      continue;
    items[items.length - 1] += `\n${line}`;
  }
  return items;
}
