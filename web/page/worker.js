// The solver's worker: the engine module's script comes first in the same
// blob, so createSegraModule is defined here.
//
// Messages in:  {type: "solve", job}  the job JSON text, as the tool reads it
//               {type: "stop"}        end the run with the best plan so far
//               {type: "file", kind, id}  a file of the last plan: json, csv, svg, report
// Messages out: {type: "ready"}, {type: "progress", event}, {type: "result",
//               answer, ms, stopSeen}, {type: "file", id, text}, {type: "failed", message}
//
// The run is one call into the engine on this thread. The engine passes the
// thread back to the event loop for a moment every tenth of a second (see
// bindings.cpp), and only then can the "stop" message below be received.
"use strict";

let stopRequested = false;
// The page makes no request of any kind. Without fetch the module reads the
// WebAssembly embedded in it at once, instead of first trying to fetch its
// data: URL, which the page's security policy refuses.
self.fetch = undefined;
const modulePromise = createSegraModule({
  print: () => {},
  printErr: (text) => console.warn(text),
});
modulePromise.then(() => postMessage({ type: "ready" }),
                   (error) => postMessage({ type: "failed", message: String(error) }));

async function solve(job) {
  const engine = await modulePromise;
  stopRequested = false;
  engine.onSegraProgress = (event) => postMessage({ type: "progress", event });
  let stopSeen = 0;  // Date.now() when the engine first learnt of the stop
  engine.segraStopRequested = () => {
    if (stopRequested && !stopSeen) stopSeen = Date.now();
    return stopRequested;
  };
  const start = performance.now();
  try {
    const pointer = await engine.ccall("segra_web_solve", "number", ["string"], [job], { async: true });
    const answer = engine.UTF8ToString(pointer);
    engine._free(pointer);
    postMessage({ type: "result", answer, ms: performance.now() - start, stopSeen });
  } catch (error) {
    // An abort (memory exhausted) leaves the module unusable: the page starts a new worker.
    postMessage({ type: "failed", message: String(error && error.message || error) });
  }
}

async function planFile(kind, id) {
  const engine = await modulePromise;
  const pointer = engine.ccall("segra_web_plan_file", "number", ["string"], [kind]);
  const text = engine.UTF8ToString(pointer);
  engine._free(pointer);
  postMessage({ type: "file", id, text });
}

self.onmessage = (message) => {
  const data = message.data;
  if (data.type === "stop") stopRequested = true;
  else if (data.type === "solve") solve(data.job);
  else if (data.type === "file") planFile(data.kind, data.id);
};
