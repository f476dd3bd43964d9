// Puts the page together in its folder, after the program (spulenlauf.js, spulenlauf.wasm) is
// built there. Run by web/CMakeLists.txt with the Node.js of the Emscripten build:
//
//   node build_page.mjs FACTS_JSON SOURCE_DIR PAGE_DIR FILE...
//
// FILE names a file of SOURCE_DIR, or one the compiler built in PAGE_DIR (the modules).
//
// - The program's facts (FACTS_JSON, written by page_facts.cpp) go before the page's own files
//   that need them: style.css gets them as custom properties (--columns, --rows, --vga-0 to
//   --vga-15), page.js as the constant pageFacts, the manifest its theme and background colour
//   (the screen's black).
// - The icons are drawn from icon.svg by rsvg-convert: 192 and 512 px, and the maskable one on a
//   black square.
// - The page, its scripts and stylesheets lose their comments, blank lines and indentation, so
//   that the page loads less. A comment line of a script is one that begins with //; none of ours
//   spans lines inside a string, and the page has no preformatted text.
// - Every other FILE of SOURCE_DIR is copied as it is.
// - Last, sw.js gets the list of all the page's files and a version made of their contents, so
//   that a new build is a new service worker with a cache of its own.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [factsFile, sourceDir, pageDir, ...sourceFiles] = process.argv.slice(2);
const facts = JSON.parse(fs.readFileSync(factsFile, 'utf8'));
const black = facts.palette[0];
const written = new Set(); // the page's files

const compacted = {
  '.js': (text) => text.replace(/^[ \t]*(\/\/.*)?\n/gm, '').replace(/^[ \t]+/gm, ''),
  '.css': (text) => text.replace(/\/\*[^]*?\*\//g, '').replace(/^[ \t]*\n/gm, '')
    .replace(/^[ \t]+/gm, ''),
  '.html': (text) => text.replace(/<!--[^]*?-->/g, '').replace(/^[ \t]*\n/gm, '')
    .replace(/^[ \t]+/gm, ''),
};
function source(name) {
  const text = fs.readFileSync(path.join(sourceDir, name), 'utf8');
  const compact = compacted[path.extname(name)];
  return compact && name !== 'sw.js' ? compact(text) : text;
}
function write(name, content) {
  fs.writeFileSync(path.join(pageDir, name), content);
  written.add(name);
}

const generated = '/* The program\'s facts, put here by web/build_page.mjs. */\n';
const cssFacts = [`--columns: ${facts.columns}`, `--rows: ${facts.rows}`]
  .concat(facts.palette.map((colour, number) => `--vga-${number}: ${colour}`));

const builders = {
  'style.css': () => write('style.css', `${generated}:root {\n  ${cssFacts.join(';\n  ')};\n}\n\n` +
    source('style.css')),
  'page.js': () => write('page.js', `${generated}const pageFacts = ${JSON.stringify(facts)};\n\n` +
    source('page.js')),
  'manifest.webmanifest': () => {
    const manifest = JSON.parse(source('manifest.webmanifest'));
    Object.assign(manifest, { theme_color: black, background_color: black });
    write('manifest.webmanifest', JSON.stringify(manifest, null, 2) + '\n');
  },
  'icon.svg': () => {
    const svg = path.join(sourceDir, 'icon.svg');
    const draw = (name, size, ...options) => {
      execFileSync('rsvg-convert', ['-w', size, '-h', size, ...options, '-o',
        path.join(pageDir, name), svg]);
      written.add(name);
    };
    draw('icon-192.png', '192');
    draw('icon-512.png', '512');
    draw('icon-maskable-512.png', '512', '-b', black);
    write('icon.svg', source('icon.svg'));
  },
  'sw.js': () => {}, // last, below
};

for (const name of sourceFiles) {
  const build = builders[name];
  if (build) build();
  else if (!fs.existsSync(path.join(sourceDir, name))) {
    if (!fs.existsSync(path.join(pageDir, name))) {
      throw new Error(`${name}: neither in ${sourceDir} nor built in ${pageDir}`);
    }
    written.add(name);
  } else if (compacted[path.extname(name)]) write(name, source(name));
  else write(name, fs.readFileSync(path.join(sourceDir, name)));
}

// The service worker: its files (the folder itself, for the start address, and every file but the
// worker) and the digest of their names and contents.
const files = [...written].sort();
const digest = crypto.createHash('sha256');
for (const name of files) digest.update(name + '\0').update(fs.readFileSync(path.join(pageDir, name)));
const build = { version: digest.digest('hex').slice(0, 16), files: ['./', ...files] };
const worker = source('sw.js');
const placeholder = /^const build = .*$/m;
if (!placeholder.test(worker)) throw new Error('sw.js: no line "const build = ..." to fill in');
fs.writeFileSync(path.join(pageDir, 'sw.js'),
  worker.replace(placeholder, `const build = ${JSON.stringify(build)};`));
