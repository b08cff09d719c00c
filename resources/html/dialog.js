// Dialogs of the browser remote; they come with the browser client.
"use strict";
