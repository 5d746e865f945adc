// The page's side of the web host: the canvas, the keyboard, the clock and the waits.
//
// The console's screen goes onto the page's canvas one pixel a pixel, only the part that changed
// since the last frame. Where the picture's size on the page is the screen's enlarged by a whole
// factor, the browser enlarges the canvas without smoothing as it puts it on the screen, off the
// program's thread. Otherwise the screen goes onto a hidden canvas and from there onto the page's
// enlarged by whole factors without smoothing, and the browser smooths that to the picture's
// size, with the page's black around it. The picture fills the canvas's parent element, which
// the page lays out.

mergeInto(LibraryManager.library, {
  $qtPage: {
    canvas: null,
    context: null,
    source: null,
    // The screen's whole image in the program's memory, as last put: {at, width, height}.
    image: null,
    // How the canvas shows it: the whole factor the hidden canvas is enlarged by onto the page's,
    // or 0 when the image goes straight onto the page's canvas; null until it shows anything.
    factor: null,
    // Whether the browser enlarges a canvas without smoothing when asked.
    crisp: false,
    // Set while the program waits for a key: resumes it.
    wake: null,
    listeners: [],
    // The picture's place on the page in CSS pixels, as last laid out, and what watches it.
    place: null,
    placeWatch: null,
  },

  $qtListen__deps: ['$qtPage'],
  $qtListen: function(target, type, listener) {
    target.addEventListener(type, listener);
    qtPage.listeners.push([target, type, listener]);
  },

  $qtToggleFullScreen: function() {
    var request = document.fullscreenElement ? document.exitFullscreen()
                                             : document.documentElement.requestFullscreen();
    // The browser may refuse (no user gesture, or not allowed here): the page stays as it is.
    if (request) request.catch(function() {});
  },

  qt_web_listen__deps: ['$qtPage', '$qtListen', '$qtToggleFullScreen'],
  qt_web_listen: function() {
    var page = qtPage;
    page.canvas = Module['canvas'];
    page.context = page.canvas.getContext('2d', {alpha: false});
    page.source = document.createElement('canvas');
    page.crisp = CSS.supports('image-rendering', 'pixelated');
    var codeBuffer = _qt_web_key_code();
    var onKey = function(down) {
      return function(event) {
        var key = event.key || '';
        var first = key.codePointAt(0);
        // One character typed: its code point; a named key ("Home", "Shift") types none.
        var typed = first !== undefined && String.fromCodePoint(first).length === key.length ? first : 0;
        var flags = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                    (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) |
                    (event.metaKey ? 16 : 0) | (event.repeat ? 32 : 0);
        stringToUTF8(event.code || '', codeBuffer, 32);
        if (_qt_web_key(down, typed, flags)) event.preventDefault();
        // For the page's readers: keys the program has been given (and, if it waited, acted on
        // once this listener has returned).
        Module['keyEvents'] = (Module['keyEvents'] || 0) + 1;
      };
    };
    qtListen(window, 'keydown', onKey(1));
    qtListen(window, 'keyup', onKey(0));
    // The place is measured once here and then told by the browser after each layout that
    // changes it, so that putting a frame on the page never has to wait for a layout (the
    // first one, with the line's text, would come out of the title's pause). A new pixel ratio
    // comes with a resize.
    var stage = page.canvas.parentElement;
    var box = stage.getBoundingClientRect();
    page.place = {width: box.width, height: box.height};
    page.placeWatch = new ResizeObserver(function(entries) {
      var size = entries[entries.length - 1].contentRect;
      page.place = {width: size.width, height: size.height};
      _qt_web_redraw();
    });
    page.placeWatch.observe(stage);
    qtListen(window, 'resize', function() { _qt_web_redraw(); });
    // A double-click on the picture or around it; a double tap is two taps, each a key.
    var lastPointer = '';
    qtListen(stage, 'pointerdown', function(event) { lastPointer = event.pointerType; });
    qtListen(stage, 'dblclick', function() {
      if (lastPointer !== 'touch') qtToggleFullScreen();
    });
  },

  // Paints the part x, y, width, height of the image onto the page's canvas.
  $qtPaint__deps: ['$qtPage'],
  $qtPaint: function(x, y, width, height) {
    var page = qtPage;
    var image = page.image;
    if (!image || page.factor === null || width <= 0 || height <= 0) return;
    var data = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, image.at,
                                                   image.width * image.height * 4),
                             image.width, image.height);
    if (!page.factor) {
      page.context.putImageData(data, 0, 0, x, y, width, height);
      return;
    }
    var source = page.source;
    if (source.width !== image.width || source.height !== image.height) {
      source.width = image.width;
      source.height = image.height;
    }
    source.getContext('2d').putImageData(data, 0, 0, x, y, width, height);
    var factor = page.factor;
    page.context.imageSmoothingEnabled = false;
    page.context.drawImage(source, x, y, width, height, x * factor, y * factor, width * factor,
                           height * factor);
  },

  qt_web_put__deps: ['$qtPage', '$qtPaint'],
  qt_web_put: function(pixels, width, height, x, y, partWidth, partHeight) {
    var page = qtPage;
    var same = page.image && page.image.width === width && page.image.height === height;
    page.image = {at: pixels, width: width, height: height};
    // A new size is painted whole once the canvas has been sized for it.
    if (same) qtPaint(x, y, partWidth, partHeight);
    else page.factor = null;
  },
  // The size of the picture's place on the page, in the screen's pixels.
  qt_web_output_size__deps: ['$qtPage'],
  qt_web_output_size: function(widthOut, heightOut) {
    var ratio = window.devicePixelRatio || 1;
    var place = qtPage.place;
    HEAP32[widthOut >> 2] = Math.round(place.width * ratio);
    HEAP32[heightOut >> 2] = Math.round(place.height * ratio);
  },

  qt_web_draw__deps: ['$qtPage', '$qtPaint'],
  qt_web_draw: function(x, y, width, height, enlargedWidth, enlargedHeight) {
    var page = qtPage;
    var canvas = page.canvas;
    var image = page.image;
    var ratio = window.devicePixelRatio || 1;
    var place = [x / ratio + 'px', y / ratio + 'px', width / ratio + 'px', height / ratio + 'px'];
    var style = canvas.style;
    if (style.left !== place[0]) style.left = place[0];
    if (style.top !== place[1]) style.top = place[1];
    if (style.width !== place[2]) style.width = place[2];
    if (style.height !== place[3]) style.height = place[3];
    var factor = enlargedWidth / image.width;
    // A browser that cannot enlarge without smoothing has the canvas enlarged as elsewhere.
    var whole = width === enlargedWidth && height === enlargedHeight &&
                (factor === 1 || page.crisp);
    var rendering = whole && factor > 1 ? 'pixelated' : 'auto';
    if (style.imageRendering !== rendering) style.imageRendering = rendering;
    if (whole || factor === 1) factor = 0;
    var canvasWidth = factor ? enlargedWidth : image.width;
    var canvasHeight = factor ? enlargedHeight : image.height;
    if (factor === page.factor && canvas.width === canvasWidth && canvas.height === canvasHeight) {
      return;
    }
    // Sized anew, the canvas is blank: the image goes on whole.
    canvas.width = canvasWidth;
    canvas.height = canvasHeight;
    page.factor = factor;
    qtPaint(0, 0, image.width, image.height);
  },

  // Puts the program aside until `start` calls the function it is given with the value the
  // wait returns: through Asyncify, or in the build for browsers that suspend WebAssembly
  // themselves (stack_switching.js), as a promise that the browser waits for.
  $qtSleep: function(start) {
#if ASYNCIFY
    return Asyncify.handleSleep(start);
#else
    return new Promise(start);
#endif
  },

  qt_web_wait__deps: ['$qtPage', '$qtSleep'],
  qt_web_wait: function(timeout, untilFrame, untilKey) {
    return qtSleep(function(wakeUp) {
      var page = qtPage;
      var timer = 0;
      var frame = 0;
      var done = false;
      var resume = function(value) {
        if (done) return;
        done = true;
        Module['waiting'] = false;
        if (timer) clearTimeout(timer);
        if (frame) cancelAnimationFrame(frame);
        page.wake = null;
        wakeUp(value);
      };
      if (untilFrame) {
        frame = requestAnimationFrame(function(time) {
          frame = 0;
          resume(time);
        });
      }
      if (untilKey) {
        // What the program waits for, for the page's readers: a key alone, or a key or a tick.
        Module['waiting'] = timeout >= 0 ? 'key or tick' : 'key';
        // And the end of the first such wait, the title's pause, on the page's clock.
        if (Module['firstDeadline'] === undefined && timeout >= 0) {
          Module['firstDeadline'] = performance.now() + timeout;
        }
        // A key arrives from inside the program's own listener: it resumes once that has
        // returned.
        page.wake = function() {
          queueMicrotask(function() { resume(-1); });
        };
      }
      if (timeout >= 0) {
        timer = setTimeout(function() {
          timer = 0;
          resume(-1);
        }, timeout);
      }
    });
  },

  qt_web_wake__deps: ['$qtPage'],
  qt_web_wake: function() {
    if (qtPage.wake) qtPage.wake();
  },

  qt_web_toggle_full_screen__deps: ['$qtToggleFullScreen'],
  qt_web_toggle_full_screen: function() { qtToggleFullScreen(); },

  qt_web_local_time: function(reading) {
    var now = new Date();
    HEAP32[reading >> 2] = now.getHours();
    HEAP32[(reading >> 2) + 1] = now.getMinutes();
    HEAP32[(reading >> 2) + 2] = now.getSeconds();
    HEAP32[(reading >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  // What the page shows, for whoever reads it (the tests and the benchmark).
  // The page hears of each change of screen (onScreen) and of title (onTitle).
  qt_web_report: function(frames, figures, graphics, givenUp) {
    var screen = graphics ? 'graphics' : 'text';
    var changed = !Module['shown'] || Module['shown'].screen !== screen;
    Module['shown'] = {frames: frames, figures: figures, screen: screen, time: performance.now(),
                       givenUp: givenUp};
    if (changed && Module['onScreen']) Module['onScreen'](screen);
  },

  qt_web_title: function(title) {
    document.title = UTF8ToString(title);
    if (Module['onTitle']) Module['onTitle'](document.title);
  },

  // A PNG of 4-bit colour indexes with `texts` ([key, value] pairs) in text chunks, made with
  // the browser's own deflate; resolves to a Blob.
  $qtIndexedPng: function(width, height, indexes, palette, texts) {
    var crcTable = new Uint32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
    var chunk = function(type, data) {
      var bytes = new Uint8Array(12 + data.length);
      var view = new DataView(bytes.buffer);
      view.setUint32(0, data.length);
      for (var i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
      bytes.set(data, 8);
      var crc = 0xFFFFFFFF;
      for (var j = 4; j < 8 + data.length; ++j) crc = crcTable[(crc ^ bytes[j]) & 0xFF] ^ (crc >>> 8);
      view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
      return bytes;
    };
    var header = new Uint8Array(13);
    new DataView(header.buffer).setUint32(0, width);
    new DataView(header.buffer).setUint32(4, height);
    header.set([4, 3, 0, 0, 0], 8);  // 4 bits, palette, deflate, no filter, not interlaced
    // Each row: no filter, then two pixels a byte, the first in the high half.
    var rowBytes = (width + 1) >> 1;
    var rows = new Uint8Array((rowBytes + 1) * height);
    for (var y = 0; y < height; ++y) {
      var at = y * (rowBytes + 1) + 1;
      for (var x = 0; x < width; ++x) {
        rows[at + (x >> 1)] |= (indexes[y * width + x] & 15) << (x & 1 ? 0 : 4);
      }
    }
    var parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                 chunk('PLTE', palette)];
    texts.forEach(function(text) {
      var latin = text[0] + '\0' + text[1];
      var data = new Uint8Array(latin.length);
      for (var i = 0; i < latin.length; ++i) data[i] = latin.charCodeAt(i) & 0xFF;
      parts.push(chunk('tEXt', data));
    });
    var deflated = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(deflated).arrayBuffer().then(function(compressed) {
      parts.push(chunk('IDAT', new Uint8Array(compressed)), chunk('IEND', new Uint8Array(0)));
      return new Blob(parts, {type: 'image/png'});
    });
  },

  // A kept picture, offered as a download named for the local time, as the program names its
  // files; the page's readers find the last one in Module.keptPicture.
  qt_web_keep_picture__deps: ['$qtIndexedPng'],
  qt_web_keep_picture: function(indexes, width, height, palette, figures, clock) {
    var texts = [['Software', 'quibel-tanvor'], ['Figures', String(figures)]];
    var reading = UTF8ToString(clock);
    if (reading) texts.push(['Clock', reading]);
    var now = new Date();
    var two = function(n) { return String(n).padStart(2, '0'); };
    var name = 'quibel-tanvor-' + now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' +
               two(now.getDate()) + '-' + two(now.getHours()) + two(now.getMinutes()) +
               two(now.getSeconds()) + '.png';
    qtIndexedPng(width, height, HEAPU8.slice(indexes, indexes + width * height),
                 HEAPU8.slice(palette, palette + 48), texts).then(function(blob) {
      Module['keptPicture'] = {name: name, blob: blob, figures: figures, clock: reading};
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    });
  },

  qt_web_end__deps: ['$qtPage', '$qtSleep'],
  qt_web_end: function(status) {
    qtPage.listeners.forEach(function(entry) {
      entry[0].removeEventListener(entry[1], entry[2]);
    });
    qtPage.listeners = [];
    qtPage.placeWatch.disconnect();
    Module['ended'] = {status: status};
    if (Module['onRunEnd']) Module['onRunEnd'](status);
    // Never woken: nothing of the program runs again.
    return qtSleep(function() {});
  },

  // A bad URL parameter, by its name ("clock"), and what is wrong with it.
  qt_web_fail: function(parameter, message) {
    var text = UTF8ToString(message);
    if (Module['onFailure']) Module['onFailure'](text, UTF8ToString(parameter));
    else err(text);
  },
});
