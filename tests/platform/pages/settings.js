"use strict";
bindButton("b1", () => bridge.call("close_settings"));
