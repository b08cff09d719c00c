// The browser remote: start-up, the status poll, the file and configuration
// tables, the settings kept in the browser, the event stream and the
// commands. Every text that comes from the server goes into the page as text
// (textContent, option.text, input values), never as markup.
'use strict';

const POLL_MS = 543;
const POLL_TIMEOUT_MS = 2000;
const RECONNECT_MS = 3000;
const SETTINGS_KEY = 'QuilvaneWebSettings';
const TAB_IDS = ['one', 'two', 'three', 'four', 'five', 'six'];

// What the page keeps between requests; all of it lives on the page's one
// thread.
const page = {
    pollTimer: null,       // the one status poll interval
    pollBusy: false,       // a /status request is on its way
    pollAgain: false,      // a fresh status is wanted once that one is back
    volumeHeld: false,     // the operator is dragging the screen volume slider
    events: null,          // the open event stream
    reconnectTimer: null,  // the pending reopening of the event stream
    fonts: [],             // {family, style} of each entry of TextFontPick
    storedFontIndex: -1,   // the font index restored from the settings
};

const byId = (id) => document.getElementById(id);

// ---- small helpers ----------------------------------------------------------

function on(id, type, handler) {
    const node = byId(id);
    if (node)
        node.addEventListener(type, handler);
}

function setText(id, text) {
    const node = byId(id);
    if (node)
        node.textContent = text;
}

// The number in a field, clamped to the field's own min and max.
function numberOf(id, fallback, parse) {
    const node = byId(id);
    if (!node)
        return fallback;
    let value = (parse || parseInt)(node.value, 10);
    if (!Number.isFinite(value))
        return fallback;
    if (node.min !== '' && value < Number(node.min))
        value = Number(node.min);
    if (node.max !== '' && value > Number(node.max))
        value = Number(node.max);
    return value;
}

function floatOf(id, fallback) {
    const value = numberOf(id, fallback, parseFloat);
    return Math.round(value * 10) / 10;
}

function textOf(id) {
    const node = byId(id);
    return node ? node.value : '';
}

function checkedOf(id) {
    const node = byId(id);
    return node ? node.checked : false;
}

// A colour picker's text: a hash sign and six lower-case hex digits.
function colorOf(id, fallback) {
    const value = textOf(id).toLowerCase();
    return /^#[0-9a-f]{6}$/.test(value) ? value : fallback;
}

function alignOf() {
    const chosen = document.querySelector('input[name="TextFontAlign"]:checked');
    return chosen ? parseInt(chosen.value, 10) : 0;
}

async function getJson(url) {
    const reply = await fetch(url, {cache: 'no-store'});
    if (!reply.ok)
        throw new Error(`${reply.status} ${await reply.text()}`.trim());
    return reply.json();
}

function showStatusLine(text) {
    const line = byId('status-line');
    line.textContent = text;
    line.classList.toggle('shown', text !== '');
}

// ---- tables -----------------------------------------------------------------

const FILE_COLUMNS = [
    {key: 'name'},
    {key: 'size', cls: 'num'},
    {key: 'stamp', cls: 'stamp'},
];

const FILE_TABLES = {
    video: {body: 'video-files', index: 'videoList'},
    image: {body: 'image-files', index: 'imageList'},
    script: {body: 'script-files', index: 'scriptList'},
};

// One note row across the whole table ("Loading file list..." and the like).
function showNote(body, text) {
    const cell = document.createElement('td');
    cell.colSpan = body.parentElement.tHead.rows[0].cells.length;
    cell.className = 'note';
    cell.textContent = text;
    const row = document.createElement('tr');
    row.append(cell);
    body.replaceChildren(row);
}

// Fills a table body with one row per record; each row keeps its record.
// The row whose key matched the selected one before stays selected.
function fillTable(body, records, columns, keyOf) {
    const key = keyOf || ((record) => record[columns[0].key]);
    const before = selectedRow(body.id);
    const selectedKey = before ? key(before.record) : undefined;
    const rows = records.map((record) => {
        const row = document.createElement('tr');
        row.record = record;
        for (const column of columns) {
            const cell = document.createElement('td');
            if (column.cls)
                cell.className = column.cls;
            const value = column.format ? column.format(record, cell) : record[column.key];
            cell.append(String(value === undefined || value === null ? '' : value));
            row.append(cell);
        }
        if (selectedKey !== undefined && key(record) === selectedKey)
            row.classList.add('selected');
        return row;
    });
    body.replaceChildren(...rows);
}

function selectedRow(bodyId) {
    const body = byId(bodyId);
    return body ? body.querySelector('tr.selected') : null;
}

function selectedRecord(bodyId) {
    const row = selectedRow(bodyId);
    return row ? row.record : null;
}

// The first cell of the selected row, or empty.
function selectedName(bodyId) {
    const row = selectedRow(bodyId);
    return row && row.record ? row.cells[0].textContent : '';
}

function tableRecords(bodyId) {
    const body = byId(bodyId);
    return body ? Array.from(body.rows).filter((row) => row.record).map((row) => row.record) : [];
}

// A click selects one row per table; a double-click also runs onOpen.
function makeSelectable(bodyId, onOpen) {
    const body = byId(bodyId);
    if (!body)
        return;
    const rowOf = (event) => {
        const row = event.target.closest('tr');
        return row && row.record && body.contains(row) ? row : null;
    };
    body.addEventListener('click', (event) => {
        const row = rowOf(event);
        if (!row)
            return;
        for (const other of body.querySelectorAll('tr.selected'))
            other.classList.remove('selected');
        row.classList.add('selected');
    });
    if (onOpen)
        body.addEventListener('dblclick', (event) => {
            const row = rowOf(event);
            if (row)
                onOpen(row.record, row.sectionRowIndex);
        });
}

async function loadFileList(kind) {
    const table = FILE_TABLES[kind];
    const body = byId(table.body);
    if (!body)
        return;
    showNote(body, 'Loading file list...');
    try {
        const data = await getJson('/bucket?index=' + table.index);
        const files = Array.isArray(data.files) ? data.files : [];
        if (files.length === 0)
            showNote(body, 'No files found');
        else
            fillTable(body, files, FILE_COLUMNS);
    } catch (err) {
        showNote(body, 'Failed loading file list');
        console.error(`File list ${table.index} failed: ${err.message}`);
    }
}

// ---- configuration ----------------------------------------------------------

function colorCell(record, cell) {
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    if (/^#[0-9a-fA-F]{6}$/.test(record.color))
        swatch.style.backgroundColor = record.color;
    cell.append(swatch);
    return record.color;
}

const CONFIG_VIEWS = {
    active: (list) => fillTable(byId('active-scripts'), list, [{key: 'name'}, {key: 'script'}]),
    local: (list) => fillTable(
        byId('local-list'), list, [{key: 'source'}, {key: 'value'}, {key: 'script'}],
        (r) => r.index),
    clock: (list) =>
        fillTable(byId('clock-list'), list, [{key: 'marker'}, {key: 'script'}], (r) => r.frame),
    screens: showScreens,
};

const EVENT_SECTIONS = {
    screen: 'screens',
    script: 'active',
    local: 'local',
    clock: 'clock'
};

function showScreens(screens) {
    const columns = [
        {key: 'screen', cls: 'num'},
        {key: 'name'},
        {key: 'sound'},
        {key: 'left', cls: 'num'},
        {key: 'top', cls: 'num'},
        {key: 'wide', cls: 'num'},
        {key: 'high', cls: 'num'},
        {key: 'color', format: colorCell},
        {key: 'wipe', format: (r) => (r.wipe ? 'Yes' : 'No')},
    ];
    const body = byId('screen-list');
    if (body)
        fillTable(body, screens, columns, (r) => r.index);
    const select = byId('screen-select');
    const before = select.value;
    select.replaceChildren(
        ...screens.map((s) => new Option(`[${s.screen}] ${s.name}`, String(s.index))));
    if (screens.some((s) => String(s.index) === before))
        select.value = before;
    if (select.value !== before)
        pollStatus(true);
}

async function loadConfig(sections) {
    try {
        const config = await getJson('/config');
        if (!config || !('active' in config))
            throw new Error(
                (config && config.message) || 'the configuration has no active scripts');
        for (const section of sections) {
            const list = Array.isArray(config[section]) ? config[section] : [];
            if (section === 'screens' || byId(sectionTable(section)))
                CONFIG_VIEWS[section](list);
        }
    } catch (err) {
        window.alert('ERROR: ' + err.message);
    }
}

function sectionTable(section) {
    return {active: 'active-scripts', local: 'local-list', clock: 'clock-list'}[section];
}

// ---- status poll ------------------------------------------------------------

function selectedScreen() {
    const value = parseInt(byId('screen-select').value, 10);
    return Number.isFinite(value) ? value : 0;
}

class StatusError extends Error {
    constructor(status, text) {
        super(`${status} ${text}`.trim());
        this.status = status;
    }
}

async function fetchStatus() {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), POLL_TIMEOUT_MS);
    try {
        const reply = await fetch(
            '/status?screen=' + selectedScreen(), {cache: 'no-store', signal: abort.signal});
        if (!reply.ok)
            throw new StatusError(reply.status, await reply.text());
        return await reply.json();
    } finally {
        clearTimeout(timer);
    }
}

// One status request at a time: a timer tick while one is on its way is
// skipped; a wanted refresh (after a command, a new screen) follows it.
function pollStatus(wanted) {
    if (page.pollBusy) {
        if (wanted)
            page.pollAgain = true;
        return;
    }
    page.pollBusy = true;
    fetchStatus().then(showStatus, showPollFailure).finally(() => {
        page.pollBusy = false;
        if (page.pollAgain) {
            page.pollAgain = false;
            pollStatus(false);
        }
    });
}

function startPoll() {
    if (page.pollTimer === null)
        page.pollTimer = setInterval(() => pollStatus(false), POLL_MS);
}

function showPollFailure(err) {
    const clock = byId('midi-clock');
    clock.textContent =
        err instanceof StatusError && err.status === 508 ? 'No screens configured' : 'DISCONNECTED';
    clock.classList.add('warning');
    showPlayerState('offline');
}

const PLAYER_CONTROLS = [
    'PlayerToggle', 'PlayerRestart', 'SkipReverse', 'SkipForward', 'SeekPosition', 'SeekCapture',
    'ScreenVolume'
];
const ENABLED_IN = {
    playing: PLAYER_CONTROLS,
    paused: ['PlayerToggle', 'PlayerRestart', 'SeekCapture', 'ScreenVolume'],
    ready: [],
    closed: [],
    offline: [],
};
const STATE_WORDS = {
    playing: 'Playing',
    paused: 'Paused',
    ready: 'Ready',
    closed: 'Closed',
    offline: 'Offline'
};

function playerState(status) {
    if (status.is_playing)
        return 'playing';
    if (status.is_paused)
        return 'paused';
    if (status.is_closed)
        return 'closed';
    return 'ready';
}

function showPlayerState(state) {
    const word = byId('screen-state');
    word.textContent = STATE_WORDS[state];
    word.className = 'state state-' + state;
    setText('PlayerToggle', state === 'paused' ? 'Resume' : 'Pause');
    for (const id of PLAYER_CONTROLS) {
        const node = byId(id);
        if (node)
            node.disabled = !ENABLED_IN[state].includes(id);
    }
}

function showStatus(status) {
    const clock = byId('midi-clock');
    clock.textContent = typeof status.midi_clock === 'string' ? status.midi_clock : 'MISSING DATA';
    clock.classList.remove('warning');
    const texts = {
        PlayFile: 'play_file',
        PlayLength: 'play_length',
        PlayClock: 'play_clock',
        PlayGroup: 'play_group',
        PlayNext: 'play_next'
    };
    for (const [id, member] of Object.entries(texts))
        if (member in status)
            setText(id, String(status[member]));
    const loop = byId('PlayLoop');
    if (loop) {
        loop.textContent = status.play_loop ? 'On' : 'Off';
        loop.className = 'indicator ' + (status.play_loop ? 'on' : 'off');
    }
    const volume = byId('ScreenVolume');
    if (volume && !page.volumeHeld && typeof status.screen_volume === 'number') {
        volume.value = String(Math.round(status.screen_volume));
        showVolumeLabel('ScreenVolume', 'ScreenVolumeLabel', 'Screen Volume');
    }
    showPlayerState(playerState(status));
}

function showVolumeLabel(sliderId, labelId, words) {
    const slider = byId(sliderId);
    if (slider)
        setText(labelId, `${words} (${slider.value}%)`);
}

function showHex(pickId, hexId) { setText(hexId, colorOf(pickId, '#000000')); }

// ---- settings kept in the browser -------------------------------------------

const NOT_STORED = ['verb', 'mode', 'videoFile', 'imageFile', 'scriptFile'];

// Member of the stored settings and the control it is restored into.
const RESTORED = {
    skip: 'SkipSeconds',
    seekHour: 'SeekHours',
    seekMin: 'SeekMinutes',
    seekSec: 'SeekSeconds',
    seekFrame: 'SeekFrames',
    wipeColor: 'WipeColorPick',
    loop: 'LoopPlayback',
    videoStep: 'VideoStep',
    videoDelay: 'VideoDelay',
    volume: 'PlayVolume',
    imageColor: 'ImageColorPick',
    imageAlpha: 'ImageAlpha',
    imageStep: 'ImageStep',
    imageDelay: 'ImageDelay',
    textMsg: 'TextMessage',
    textColor: 'TextColorPick',
    textSize: 'TextFontSize',
    textUnder: 'TextFontUnder',
    textStrike: 'TextFontStrike',
    textScale: 'TextFontScale',
    textAlpha: 'TextFontAlpha',
    textRect: 'TextFontRect',
};

// The settings are the controls' state when a command was sent; they are
// taken from the full payload so that a command with few members (volume,
// script verbs) does not drop the rest.
function saveSettings() {
    const settings = buildPayload('');
    for (const member of NOT_STORED) delete settings[member];
    try {
        window.localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
    } catch (err) {
        console.warn('Settings not stored: ' + err.message);
    }
}

function readSettings() {
    try {
        const settings = JSON.parse(window.localStorage.getItem(SETTINGS_KEY) || '{}');
        return settings && typeof settings === 'object' ? settings : {};
    } catch (err) {
        console.warn('Settings not read: ' + err.message);
        return {};
    }
}

function restoreControl(node, value) {
    if (node.type === 'checkbox')
        node.checked = value === true;
    else if (node.type === 'color') {
        if (typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value))
            node.value = value.toLowerCase();
    } else if (typeof value === 'string' || typeof value === 'number')
        node.value = String(value);
}

function restoreSettings() {
    const settings = readSettings();
    for (const [member, id] of Object.entries(RESTORED)) {
        const node = byId(id);
        if (node && member in settings)
            restoreControl(node, settings[member]);
    }
    const align = document.querySelector(
        `input[name="TextFontAlign"][value="${Number(settings.textAlign) | 0}"]`);
    if (align && 'textAlign' in settings)
        align.checked = true;
    if (Number.isInteger(settings.fontIndex))
        page.storedFontIndex = settings.fontIndex;
    refreshLabels();
}

function refreshLabels() {
    showVolumeLabel('PlayVolume', 'PlayVolumeLabel', 'Play Volume');
    showVolumeLabel('ScreenVolume', 'ScreenVolumeLabel', 'Screen Volume');
    showHex('WipeColorPick', 'WipeColorHex');
    showHex('ImageColorPick', 'ImageColorHex');
    showHex('TextColorPick', 'TextColorHex');
}

// ---- fonts ------------------------------------------------------------------

async function loadFonts() {
    const select = byId('TextFontPick');
    try {
        const data = await getJson('/bucket?index=fontList');
        page.fonts = Array.isArray(data.fonts) ? data.fonts : [];
        if (!select)
            return;
        select.replaceChildren(
            ...page.fonts.map((f, i) => new Option(`${f.family} (${f.style})`, String(i))));
        if (page.storedFontIndex >= 0 && page.storedFontIndex < page.fonts.length)
            select.selectedIndex = page.storedFontIndex;
        else
            select.selectedIndex = plainFontIndex(page.fonts);
    } catch (err) {
        console.error('Font list failed: ' + err.message);
    }
}

// With no font chosen before, a plain face: the Regular style of a
// sans-serif family, else any Regular style, else the first entry.
function plainFontIndex(fonts) {
    const regular = (f) => f.style === 'Regular';
    const sans = fonts.findIndex((f) => regular(f) && /sans/i.test(f.family));
    return sans >= 0 ? sans : Math.max(0, fonts.findIndex(regular));
}

function chosenFont() {
    const select = byId('TextFontPick');
    const index = select ? select.selectedIndex : -1;
    return {index: Math.max(index, 0), font: page.fonts[index] || { family: '', style: '' }};
}

// ---- commands ---------------------------------------------------------------

function buildPayload(verb) {
    const {index, font} = chosenFont();
    return {
        verb,
        mode: 'action',
        fontIndex: index,
        videoFile: selectedName('video-files'),
        imageFile: selectedName('image-files'),
        scriptFile: selectedName('script-files'),
        screen: selectedScreen(),
        group: numberOf('group-select', 0),
        loop: checkedOf('LoopPlayback'),
        skip: numberOf('SkipSeconds', 10),
        seekHour: numberOf('SeekHours', 0),
        seekMin: numberOf('SeekMinutes', 0),
        seekSec: numberOf('SeekSeconds', 0),
        seekFrame: numberOf('SeekFrames', 0),
        wipeColor: colorOf('WipeColorPick', '#000000'),
        topHour: numberOf('OffsetHours', 0),
        topMin: numberOf('OffsetMinutes', 0),
        topSec: numberOf('OffsetSeconds', 0),
        topFrame: numberOf('OffsetFrames', 0),
        endHour: numberOf('FinishHours', 0),
        endMin: numberOf('FinishMinutes', 0),
        endSec: numberOf('FinishSeconds', 0),
        endFrame: numberOf('FinishFrames', 0),
        volume: numberOf('PlayVolume', 10),
        videoStep: numberOf('VideoStep', 1),
        videoDelay: numberOf('VideoDelay', 25),
        imageAlpha: numberOf('ImageAlpha', 255),
        imageStep: numberOf('ImageStep', 1),
        imageDelay: numberOf('ImageDelay', 25),
        imageColor: colorOf('ImageColorPick', '#000000'),
        textMsg: textOf('TextMessage'),
        textFamily: String(font.family),
        textStyle: String(font.style),
        textColor: colorOf('TextColorPick', '#ffffff'),
        textSize: numberOf('TextFontSize', 32),
        textUnder: checkedOf('TextFontUnder'),
        textStrike: checkedOf('TextFontStrike'),
        textScale: floatOf('TextFontScale', 1.0),
        textAlpha: numberOf('TextFontAlpha', 255),
        textAlign: alignOf(),
        textRect: textOf('TextFontRect').trim(),
    };
}

// Sends one command. A refusal goes to the console; a 400 with a reason
// also goes to the status line, which the next success clears.
async function sendCommand(body) {
    let done = false;
    try {
        const reply = await fetch('/Command', {
            method: 'POST',
            headers: {'Content-Type': 'application/json'},
            body: JSON.stringify(body),
        });
        const text = await reply.text();
        done = reply.ok;
        if (done)
            showStatusLine('');
        else {
            console.error(`Command "${body.verb}" failed: ${reply.status} ${text}`);
            if (reply.status === 400 && text)
                showStatusLine(text);
        }
    } catch (err) {
        console.error(`Command "${body.verb}" failed: ${err.message}`);
    }
    saveSettings();
    pollStatus(true);
    return done;
}

function sendAction(verb, extra) {
    return sendCommand(Object.assign(buildPayload(verb), extra || {}));
}

function playVideo(mode) {
    if (selectedName('video-files') === '')
        return;
    sendAction('video', {mode});
}

// ---- script tab -------------------------------------------------------------

async function saveScript() {
    const name = textOf('ScriptName').trim();
    const data = textOf('ScriptEditor');
    if (name === '')
        return window.alert('Please enter the script name to save');
    if (data.trim() === '')
        return window.alert('The script editor is empty');
    await sendCommand({verb: 'save', name, data});
    loadFileList('script');
}

function testScript() {
    const data = textOf('ScriptEditor');
    if (data.trim() === '')
        return window.alert('The script editor is empty');
    sendCommand({verb: 'test', data});
}

function newScript() {
    byId('ScriptEditor').value = '';
    byId('ScriptName').value = '';
}

async function editScript() {
    const name = selectedName('script-files');
    if (name === '')
        return;
    try {
        const data = await getJson('/bucket?index=scriptFile&name=' + encodeURIComponent(name));
        byId('ScriptEditor').value = typeof data.script === 'string' ? data.script : '';
        byId('ScriptName').value = name;
    } catch (err) {
        console.error(`Script ${name} not loaded: ${err.message}`);
        showStatusLine(err.message);
    }
}

async function renameScript() {
    const scriptPick = selectedName('script-files');
    if (scriptPick === '')
        return window.alert('Please select the script to be renamed');
    const answer = window.prompt('Enter new name for script:', scriptPick);
    if (answer === null)
        return;
    const scriptNext = answer.trim();
    if (scriptNext === '' || scriptNext === scriptPick)
        return;
    await sendCommand({verb: 'rename', scriptPick, scriptNext});
    loadFileList('script');
}

async function deleteScript() {
    const scriptPick = selectedName('script-files');
    if (scriptPick === '')
        return window.alert('Please select the script to be deleted');
    if (!confirmDelete('script', scriptPick))
        return;
    await sendCommand({verb: 'delete', scriptPick});
    loadFileList('script');
}

function confirmDelete(what, description) {
    return window.confirm(`Are you sure you want to delete the selected ${what}:\n\n"${
        description}"\n\nThis action cannot be undone!`);
}

// Puts "name" at the cursor of the script editor, replacing any selection,
// with a space before it unless one is there already.
function insertName(name) {
    const editor = byId('ScriptEditor');
    const start = editor.selectionStart;
    const end = editor.selectionEnd;
    const before = editor.value.slice(0, start);
    const gap = before === '' || /\s$/.test(before) ? '' : ' ';
    const text = `${gap}"${name}" `;
    editor.setRangeText(text, start, end, 'end');
    editor.focus();
}

function insertFrom(bodyId, title) {
    const names = tableRecords(bodyId).map((record) => String(record.name));
    Dialogs.openPick(title, names, insertName);
}

// ---- system and screen tabs -------------------------------------------------

function scriptNames() { return tableRecords('script-files').map((record) => String(record.name)); }

// Modify and delete act on the selected row; without one they say so.
function withSelected(bodyId, message, action) {
    const row = selectedRow(bodyId);
    if (!row || !row.record)
        return window.alert(message);
    action(row.record, row.sectionRowIndex);
}

const openLocal = (record) => Dialogs.openEventTrigger(record, scriptNames());
const openClock = (record, position) => Dialogs.openClockTrigger(record, scriptNames(), position);
const openScreen = (record) => Dialogs.openScreen(record);

function deleteLocal() {
    withSelected('local-list', 'Please select the Event Trigger to delete', (r) => {
        if (confirmDelete('Event Trigger', `${r.source} ${r.value} ${r.script}`))
            sendCommand({verb: 'delete-local', index: r.index});
    });
}

function deleteClock() {
    withSelected('clock-list', 'Please select the MIDI Trigger to delete', (r) => {
        if (confirmDelete('MIDI Trigger', `${r.marker} ${r.script}`))
            sendCommand({verb: 'delete-clock', frame: r.frame});
    });
}

function deleteScreen() {
    withSelected('screen-list', 'Please select the screen to delete', (r) => {
        if (confirmDelete('screen', `[${r.screen}] ${r.name}`))
            sendCommand({verb: 'delete-screen', index: r.index});
    });
}

// ---- event stream -----------------------------------------------------------

// A stream opened again after an error reloads every section once it is
// open: notices sent while it was away are lost, and the lists would stay
// stale until the next one.
function openEvents(reopened = false) {
    page.reconnectTimer = null;
    const stream = new EventSource('/events');
    page.events = stream;
    if (reopened)
        stream.onopen = () => loadConfig(['active', 'local', 'clock', 'screens']);
    stream.onmessage = (event) => {
        try {
            const notice = JSON.parse(event.data);
            const section = EVENT_SECTIONS[notice.action];
            if (section)
                loadConfig([section]);
        } catch (err) {
            console.error('Bad event notice: ' + err.message);
        }
    };
    stream.onerror = () => {
        stream.close();
        if (page.events !== stream)
            return;
        page.events = null;
        if (page.reconnectTimer === null)
            page.reconnectTimer = setTimeout(() => openEvents(true), RECONNECT_MS);
    };
}

// ---- start-up ---------------------------------------------------------------

function showTab(id) {
    for (const tab of TAB_IDS) {
        byId(tab).hidden = tab !== id;
        const button = byId('tab-' + tab);
        button.classList.toggle('active', tab === id);
        button.setAttribute('aria-selected', String(tab === id));
    }
}

async function loadFragment(panel) {
    try {
        const reply = await fetch(panel.dataset.route);
        if (!reply.ok)
            throw new Error(`${reply.status} ${reply.statusText}`);
        // The fragments are the page's own markup, embedded in the program.
        panel.innerHTML = await reply.text();
    } catch (err) {
        panel.textContent = 'Failed to load tab: ' + err.message;
        panel.classList.add('failed');
    }
}

function fillGroupChoices() {
    const select = byId('group-select');
    if (!select)
        return;
    select.add(new Option('None', '0'));
    for (let group = 1; group <= 32; ++group)
        select.add(new Option('Group ' + group, String(group)));
}

function connectHeader() {
    on('StopAllScreens', 'click', () => sendCommand({verb: 'stop-all-screens'}));
    on('ClearAllOverlays', 'click', () => sendCommand({verb: 'clear-all-overlays'}));
    on('StopAllScripts', 'click', () => sendCommand({verb: 'stop-all-scripts'}));
    on('UploadContent', 'click', () => window.open('/upload', '_blank'));
    on('screen-select', 'change', () => pollStatus(true));
    for (const tab of TAB_IDS) on('tab-' + tab, 'click', () => showTab(tab));
}

function connectVideoTab() {
    const actions = {
        PlayerStop: 'stop',
        PlayerToggle: 'toggle',
        PlayerRestart: 'restart',
        SkipReverse: 'reverse',
        SkipForward: 'forward',
        SeekPosition: 'seek',
        PlayerWipe: 'wipe',
    };
    for (const [id, verb] of Object.entries(actions)) on(id, 'click', () => sendAction(verb));
    on('PlaySelection', 'click', () => playVideo('play'));
    on('FadeSelection', 'click', () => playVideo('fade'));
    on('QueueSelection', 'click', () => playVideo('queue'));
    on('RefreshVideo', 'click', () => loadFileList('video'));
    on('SeekCapture', 'click', captureSeek);
    on('SeekZero', 'click', () => setSeek([0, 0, 0, 0]));
    // While the operator drags the slider the poll leaves it alone; a drag
    // that ends where it began sends nothing and fires no change.
    on('ScreenVolume', 'pointerdown', () => (page.volumeHeld = true));
    on('ScreenVolume', 'pointerup', () => (page.volumeHeld = false));
    on('ScreenVolume', 'pointercancel', () => (page.volumeHeld = false));
    on('ScreenVolume', 'input',
       () => showVolumeLabel('ScreenVolume', 'ScreenVolumeLabel', 'Screen Volume'));
    on('ScreenVolume', 'change', () => {
        page.volumeHeld = false;
        sendCommand({verb: 'volume', screen: selectedScreen(), level: numberOf('ScreenVolume', 0)});
    });
    on('PlayVolume', 'input',
       () => showVolumeLabel('PlayVolume', 'PlayVolumeLabel', 'Play Volume'));
    on('WipeColorPick', 'input', () => showHex('WipeColorPick', 'WipeColorHex'));
}

const SEEK_FIELDS = ['SeekHours', 'SeekMinutes', 'SeekSeconds', 'SeekFrames'];

function setSeek(values) {
    SEEK_FIELDS.forEach((id, i) => {
        const node = byId(id);
        if (node)
            node.value = String(values[i]);
    });
}

async function captureSeek() {
    try {
        const status = await fetchStatus();
        showStatus(status);
        setSeek(
            ['clock_hh', 'clock_mm', 'clock_ss', 'clock_ff'].map((m) => Number(status[m]) || 0));
    } catch (err) {
        showPollFailure(err);
    }
}

function connectOverlayTabs() {
    const actions = {
        ApplyImage: 'image',
        ClearImage: 'clear',
        ApplyColor: 'solid',
        ClearColor: 'clear',
        FadeOutColor: 'fadeout',
        FadeInColor: 'fadein',
        ApplyText: 'text',
        ClearText: 'empty',
    };
    for (const [id, verb] of Object.entries(actions)) on(id, 'click', () => sendAction(verb));
    on('RefreshImage', 'click', () => loadFileList('image'));
    on('ImageColorPick', 'input', () => showHex('ImageColorPick', 'ImageColorHex'));
    on('TextColorPick', 'input', () => showHex('TextColorPick', 'TextColorHex'));
    on('EmptyRect', 'click', () => (byId('TextFontRect').value = ''));
}

function connectScriptTab() {
    on('SaveScript', 'click', saveScript);
    on('TestScript', 'click', testScript);
    on('NewScript', 'click', newScript);
    on('RefreshScript', 'click', () => loadFileList('script'));
    on('EditScript', 'click', editScript);
    on('RunScript', 'click', () => sendAction('script'));
    on('RenameScript', 'click', renameScript);
    on('DeleteScript', 'click', deleteScript);
    on('InsertVideo', 'click', () => insertFrom('video-files', 'Select Video File'));
    on('InsertImage', 'click', () => insertFrom('image-files', 'Select Image File'));
    on('InsertScript', 'click', () => insertFrom('script-files', 'Select Script File'));
}

function connectSetupTabs() {
    on('CreateLocal', 'click', () => openLocal(null));
    on('ModifyLocal', 'click',
       () => withSelected('local-list', 'Please select the Event Trigger to modify', openLocal));
    on('DeleteLocal', 'click', deleteLocal);
    on('CreateClock', 'click', () => openClock(null, 0));
    on('ModifyClock', 'click',
       () => withSelected('clock-list', 'Please select the MIDI Trigger to modify', openClock));
    on('DeleteClock', 'click', deleteClock);
    on('CreateScreen', 'click', () => openScreen(null));
    on('ModifyScreen', 'click',
       () => withSelected('screen-list', 'Please select the screen to modify', openScreen));
    on('DeleteScreen', 'click', deleteScreen);
}

function connectTables() {
    makeSelectable('video-files', () => playVideo('play'));
    makeSelectable('image-files', () => sendAction('image'));
    makeSelectable('script-files', () => editScript());
    makeSelectable('active-scripts');
    makeSelectable('local-list', openLocal);
    makeSelectable('clock-list', openClock);
    makeSelectable('screen-list', openScreen);
}

async function start() {
    Dialogs.init({send: sendCommand, getJson});
    connectHeader();
    try {
        const panels = TAB_IDS.map(byId);
        await Promise.allSettled(panels.map(loadFragment));
        fillGroupChoices();
        for (const kind of Object.keys(FILE_TABLES)) loadFileList(kind);
        connectTables();
        connectVideoTab();
        connectOverlayTabs();
        connectScriptTab();
        connectSetupTabs();
        restoreSettings();
        loadFonts();
        showTab('one');
        loadConfig(['active', 'local', 'clock', 'screens']);
        pollStatus(true);
        startPoll();
        openEvents();
    } catch (err) {
        console.error('Start-up failed: ' + err.message);
        setText('midi-clock', 'Preload error');
    }
}

document.addEventListener('DOMContentLoaded', start);
