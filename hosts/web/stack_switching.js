// Run before the program, in the page's build for browsers that suspend WebAssembly's stack
// themselves (JavaScript promise integration): the host's two waits suspend the program where
// it stands, and its entry runs on a stack that may be suspended. Nothing in the program is
// then prepared for waits, so the figures run at the speed of the plain code. Emscripten's
// loader hands over the imports and takes the instance back through `receive`.
Module['instantiateWasm'] = function(imports, receive) {
  var env = imports['env'];
  ['qt_web_wait', 'qt_web_end'].forEach(function(name) {
    env[name] = new WebAssembly.Suspending(env[name]);
  });
  var load = function() { return fetch(wasmBinaryFile, {credentials: 'same-origin'}); };
  // A server that sends the module under a type other than application/wasm leaves it to be
  // compiled once it has all come.
  var fromBytes = function() {
    return load().then(function(response) { return response.arrayBuffer(); })
        .then(function(bytes) { return WebAssembly.instantiate(bytes, imports); });
  };
  WebAssembly.instantiateStreaming(load(), imports).catch(fromBytes).then(function(result) {
    var exports = Object.assign({}, result.instance.exports);
    var run = WebAssembly.promising(exports['main']);
    // The program goes on after main has handed back its promise at the first wait: the
    // runtime stays up for it (a build that exits the runtime once main returns would end it).
    exports['main'] = function(argc, argv) {
      runtimeKeepaliveCounter += 1;
      run(argc, argv);
      return 0;
    };
    receive({exports: exports}, result.module);
  }, abort);
  return {};
};
