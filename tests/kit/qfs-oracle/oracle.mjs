// Packs or unpacks files with qfs-compression, a QFS implementation written apart from
// Velmora's, so that the codec's tests can check both directions against it.
//   node oracle.mjs pack|unpack IN OUT [IN OUT ...]
// Stops at the first file it cannot do, naming it, with a non-zero status.
import { readFileSync, writeFileSync } from 'node:fs';
import { compress, decompress } from 'qfs-compression';

const [verb, ...paths] = process.argv.slice(2);
const work = { pack: compress, unpack: decompress }[verb];
if (!work || paths.length === 0 || paths.length % 2 !== 0) {
  console.error('usage: node oracle.mjs pack|unpack IN OUT [IN OUT ...]');
  process.exit(2);
}
for (let i = 0; i < paths.length; i += 2) {
  try {
    writeFileSync(paths[i + 1], work(readFileSync(paths[i])));
  } catch (error) {
    console.error(`qfs-compression could not ${verb} ${paths[i]}: ${error.message}`);
    process.exit(1);
  }
}
