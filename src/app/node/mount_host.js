// The Node.js build of the headless game sees the host's files under /host (its content tables
// ride along at /data, as in the browser), so a recording made natively can be replayed by path.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/host');
  FS.mount(NODEFS, { root: '/' }, '/host');
});
// Newer Node.js has fetch(), which this toolchain's loader would try on a file path: hand it the
// module's bytes instead.
if (!Module['wasmBinary']) Module['wasmBinary'] = require('fs').readFileSync(__dirname + '/slipangle_node.wasm');
