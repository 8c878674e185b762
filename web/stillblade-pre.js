// Runs inside stillblade.js before the game starts (emcc --pre-js). It turns the page's URL into
// the game's command line, mounts the save folder on IndexedDB and loads it, fetches a recording
// to replay, and gives the game the page hooks it calls (state, save copies).
//
// URL options, combined with '&':
//   ?autoplay        the built-in bot plays (--autoplay)
//   ?trace           one "trace: {...}" line per frame on the console (--trace -)
//   ?replay=FILE     plays a desktop --record file fetched from FILE (relative to the page) on its
//                    recorded clock (--headless --replay)
//   ?frames=N        stops after N frames (--frames N)
//   ?headless        the fixed 1/60 s clock, with no page input (--headless)
//   ?scene=NAME      opens a scene of the build list instead of the menu (--scene NAME)

var SAVE_DIR = '/save';
var REPLAY_FILE = '/replay/input.txt';
// A replay plays from a fresh save kept in memory: a link must never change a player's progress,
// and a recording only repeats its run from the save it was made on, a fresh one.
var REPLAY_SAVE_DIR = '/replay/save';

Module['arguments'] = (function () {
  var params = new URLSearchParams(window.location.search);
  var args = [];
  if (params.has('autoplay')) args.push('--autoplay');
  if (params.has('trace')) args.push('--trace', '-');
  if (params.has('frames')) args.push('--frames', params.get('frames'));
  if (params.has('scene')) args.push('--scene', params.get('scene'));
  var headless = params.has('headless');
  var replay = !!params.get('replay');
  if (replay) {
    args.push('--replay', REPLAY_FILE);
    headless = true;
  }
  if (headless) args.push('--headless');
  args.push('--save-dir', replay ? REPLAY_SAVE_DIR : SAVE_DIR);
  return args;
})();

// The page's state for people and tests: loading, running, no-webgl2, error.
Module['stillbladeState'] = function (state) {
  document.body.dataset.state = state;
  if (Module['onStateChange']) Module['onStateChange'](state);
};

// Fatal before the game could start (it prints its own errors once it runs).
function stillbladeFail(message) {
  err('stillblade: error: ' + message);
  Module['stillbladeState']('error');
}

// Copies of the save folder to IndexedDB never overlap: a request during one runs after it.
var saveSync = { running: false, again: false };
Module['stillbladeSyncSaves'] = function () {
  if (saveSync.running) {
    saveSync.again = true;
    return;
  }
  saveSync.running = true;
  FS.syncfs(false, function (e) {
    saveSync.running = false;
    var ok = !e;
    var why = e ? String(e.message || e.name || e.errno || e) : '';
    ccall('sb_saves_synced', null, ['number', 'string'], [ok ? 1 : 0, why]);
    if (saveSync.again) {
      saveSync.again = false;
      Module['stillbladeSyncSaves']();
    }
  });
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The save folder lives in IndexedDB; it must be loaded before the game reads its save.
  FS.mkdir(SAVE_DIR);
  FS.mount(IDBFS, {}, SAVE_DIR);
  addRunDependency('stillblade-saves');
  FS.syncfs(true, function (e) {
    if (e) {
      // Private windows and blocked storage: the game plays, and keeps nothing past the visit.
      err('stillblade: warning: the browser\'s storage could not be read (' + (e.message || e) +
          '); progress is kept for this visit only');
    }
    removeRunDependency('stillblade-saves');
  });

  var replay = new URLSearchParams(window.location.search).get('replay');
  if (replay) {
    addRunDependency('stillblade-replay');
    fetch(replay).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      FS.mkdirTree(REPLAY_FILE.substring(0, REPLAY_FILE.lastIndexOf('/')));
      FS.mkdirTree(REPLAY_SAVE_DIR);
      FS.writeFile(REPLAY_FILE, new Uint8Array(bytes));
      removeRunDependency('stillblade-replay');
    }).catch(function (e) {
      stillbladeFail('could not fetch the recording ' + replay + ' (' + e.message + ')');
    });
  }
});
