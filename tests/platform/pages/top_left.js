"use strict";
bindButton("b1", async () => {
  const r = await bridge.call("hide_side_panels");
  note("eye hidden=" + r.hidden);
});
bindButton("b2", () => bridge.call("toggle_collapse_side", "left"));
bindButton("b3", () => bridge.call("reset_overlay"));
