// Script of the browser remote; it comes with the browser client.
"use strict";
