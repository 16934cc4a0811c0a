// uBlock Origin's own engine (npm @gorhill/ubo-core) as the same checker as
// bench_contentfilter: node ubo_checker.mjs MODULE_FOLDER REQUESTS.tsv LIST...
// writes block/allow per request (TAB and the deciding filter with --why), and the figures on
// stderr: load_ms (parse and build), cache_ms (its own serialized form loaded), median_ns and
// p99_ns (per request, warm, each timed alike), memory_mb (what node's heap and its
// buffers outside it grew by while the lists were read).
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const args = process.argv.slice(2);
const why = args[0] === '--why';
if (why) args.shift();
const [moduleFolder, requestsPath, ...listPaths] = args;
const { StaticNetFilteringEngine, pslInit } = await import(
    pathToFileURL(path.join(moduleFolder, 'node_modules/@gorhill/ubo-core/index.js')).href);

const types = { main_frame: 'main_frame', document: 'main_frame', sub_frame: 'sub_frame',
                subdocument: 'sub_frame' };
const requests = fs.readFileSync(requestsPath, 'utf8').split('\n').filter(l => l !== '')
    .map(l => { const [url, page, type] = l.split('\t'); return { url, originURL: page, type: types[type] || type }; });
const lists = listPaths.map(p => ({ name: path.basename(p), raw: fs.readFileSync(p, 'utf8') }));

global.gc?.();
const used = () => { const m = process.memoryUsage(); return m.heapUsed + m.external; };
const heapBefore = used();
const snfe = await StaticNetFilteringEngine.create();
// The same public suffix list as the engine it is compared with reads through libpsl.
pslInit(fs.readFileSync('/usr/share/publicsuffix/public_suffix_list.dat', 'utf8'));
let start = process.hrtime.bigint();
await snfe.useLists(lists);
const loadMs = Number(process.hrtime.bigint() - start) / 1e6;
global.gc?.();
const memoryMb = (used() - heapBefore) / 1e6;

const selfie = await snfe.serialize();
start = process.hrtime.bigint();
await snfe.deserialize(selfie);
const cacheMs = Number(process.hrtime.bigint() - start) / 1e6;

const decisions = requests.map(r => snfe.matchRequest(r) === 1);
const times = new Array(requests.length);
for (let i = 0; i < requests.length; i++) {
    const before = process.hrtime.bigint();
    snfe.matchRequest(requests[i]);
    times[i] = Number(process.hrtime.bigint() - before);
}
let out = '';
for (let i = 0; i < requests.length; i++) {
    out += decisions[i] ? 'block' : 'allow';
    if (why) {
        const result = snfe.matchRequest(requests[i]);
        out += '\t' + (result !== 0 ? (snfe.toLogData()?.raw ?? '') : '');
    }
    out += '\n';
}
process.stdout.write(out);
times.sort((a, b) => a - b);
const at = share => times[Math.min(times.length - 1, Math.floor(share * times.length))];
process.stderr.write(`load_ms=${loadMs.toFixed(1)} cache_ms=${cacheMs.toFixed(1)} ` +
    `median_ns=${at(0.5)} p99_ns=${at(0.99)} memory_mb=${memoryMb.toFixed(1)} ` +
    `requests=${requests.length}\n`);
