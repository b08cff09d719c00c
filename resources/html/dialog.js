// Modal dialogs of the browser remote: the screen, event-trigger and
// MIDI-trigger dialogs and the pick dialog of the script tab. Every text that
// comes from the server goes in as text (textContent, option.text, value),
// never as markup. The dialogs know nothing of the network: the page hands in
// how to send a command and how to read a JSON route (Dialogs.init).
'use strict';

const Dialogs = (() => {
    const TRIGGER_SOURCES = ['NETWORK', 'JOYSTICK', 'INPUT', 'CLOCK'];
    let hooks = {send: () => {}, getJson: () => Promise.reject(new Error('not ready'))};

    const byId = (id) => document.getElementById(id);

    // ---- building blocks --------------------------------------------------

    function element(tag, props, children) {
        const node = document.createElement(tag);
        Object.assign(node, props || {});
        for (const child of children || []) node.append(child);
        return node;
    }

    function button(id, text, onClick, className) {
        const node =
            element('button', {type: 'button', id, textContent: text, className: className || ''});
        node.addEventListener('click', onClick);
        return node;
    }

    function field(labelText, input, extraClass) {
        const label = element('label', {htmlFor: input.id, textContent: labelText});
        return element('div', {className: 'field ' + (extraClass || '')}, [label, input]);
    }

    function numberInput(id, value, min, max) {
        return element(
            'input',
            {type: 'number', id, value: String(value), min: String(min), max: String(max)});
    }

    // A field that takes digits only, at most `max`.
    function digitsInput(id, value, max) {
        const input = element('input', {
            type: 'text',
            id,
            value: String(value),
            inputMode: 'numeric',
            maxLength: 2,
            autocomplete: 'off',
        });
        input.addEventListener('input', () => {
            const digits = input.value.replace(/\D/g, '');
            input.value = digits === '' ? '' : String(Math.min(parseInt(digits, 10), max));
        });
        return input;
    }

    function choiceList(id, items, selected, size) {
        const select = element('select', {id});
        if (size)
            select.size = size;
        for (const item of items) select.add(new Option(item.text, item.value));
        if (selected !== undefined)
            select.value = selected;
        return select;
    }

    function intValue(id) {
        const value = parseInt(byId(id).value, 10);
        return Number.isFinite(value) ? value : 0;
    }

    // ---- the one modal ----------------------------------------------------

    function open(title, fields, actions) {
        byId('dlg-title').textContent = title;
        byId('dlg-body').replaceChildren(...fields);
        byId('dlg-actions').replaceChildren(...actions);
        byId('modal').hidden = false;
        const first = byId('dlg-body').querySelector('input, select, textarea');
        if (first)
            first.focus();
    }

    function close() {
        const modal = byId('modal');
        modal.hidden = true;
        byId('dlg-body').replaceChildren();
        byId('dlg-actions').replaceChildren();
    }

    function isOpen() { return !byId('modal').hidden; }

    function saveActions(onSave) {
        return [
            button('dlg-cancel', 'Cancel', close), button('dlg-save', 'Save', onSave, 'primary')
        ];
    }

    // A click on the overlay outside the dialog, or Escape, closes it without
    // sending anything.
    function connectOverlay() {
        const modal = byId('modal');
        modal.addEventListener('click', (event) => {
            if (event.target === modal)
                close();
        });
        document.addEventListener('keydown', (event) => {
            if (event.key === 'Escape' && isOpen())
                close();
        });
    }

    // ---- screen dialog ----------------------------------------------------

    function fillAudioList(select, record) {
        select.replaceChildren(new Option('Loading...', ''));
        hooks.getJson('/bucket?index=audioList')
            .then((data) => {
                const devices = Array.isArray(data.audio) ? data.audio : [];
                select.replaceChildren(
                    ...devices.map((d) => new Option(String(d.name), String(d.id))));
                // Keep a modified screen's endpoint even when it is not
                // connected now, so that saving does not change it silently.
                if (record && record.audio &&
                    !devices.some((d) => String(d.id) === String(record.audio)))
                    select.add(
                        new Option(String(record.sound || record.audio), String(record.audio)));
                if (record)
                    select.value = String(record.audio);
            })
            .catch((err) => {
                select.replaceChildren(
                    new Option('Audio list unavailable', record ? String(record.audio) : ''));
                console.error('Audio list failed: ' + err.message);
            });
    }

    function openScreen(record) {
        const r = record || {};
        const color = /^#[0-9a-fA-F]{6}$/.test(r.color || '') ? r.color.toLowerCase() : '#000000';
        const audio = choiceList('dlg-audio', []);
        const wipe = element('input', {type: 'checkbox', id: 'dlg-wipe', checked: !!r.wipe});
        const fields = [
            field(
                'Screen Name:',
                element(
                    'input',
                    {type: 'text', id: 'dlg-name', value: r.name || '', autocomplete: 'off'})),
            field('Audio Output:', audio),
            element(
                'div', {className: 'field-grid'},
                [
                    field('Left (px):', numberInput('dlg-left', r.left || 0, -32768, 32767)),
                    field('Top (px):', numberInput('dlg-top', r.top || 0, -32768, 32767)),
                    field('Width (px):', numberInput('dlg-wide', r.wide || 0, 0, 32767)),
                    field('Height (px):', numberInput('dlg-high', r.high || 0, 0, 32767)),
                ]),
            field(
                'Background Color:',
                element('input', {type: 'color', id: 'dlg-color', value: color})),
            element(
                'label', {className: 'check', htmlFor: 'dlg-wipe'},
                [
                    wipe,
                    ' Wipe screen when video playback is finished',
                ]),
        ];
        open(record ? 'Modify Video Screen' : 'Create Video Screen', fields, saveActions(() => {
                 const body = {
                     verb: record ? 'modify-screen' : 'create-screen',
                     index: record ? record.index : 0,
                     name: byId('dlg-name').value.trim(),
                     audio: byId('dlg-audio').value,
                     left: intValue('dlg-left'),
                     top: intValue('dlg-top'),
                     wide: intValue('dlg-wide'),
                     high: intValue('dlg-high'),
                     color: byId('dlg-color').value.toLowerCase(),
                     wipe: byId('dlg-wipe').checked,
                 };
                 close();
                 hooks.send(body);
             }));
        fillAudioList(audio, record);
    }

    // ---- trigger dialogs --------------------------------------------------

    // The script list of a trigger dialog, preselecting the record's script
    // without regard to case.
    function scriptList(scripts, current) {
        const select = choiceList(
            'dlg-script', scripts.map((name) => ({value: name, text: name})), undefined, 8);
        select.selectedIndex = -1;
        if (current) {
            const wanted = String(current).toLowerCase();
            const at = scripts.findIndex((name) => name.toLowerCase() === wanted);
            select.selectedIndex = at;
        }
        return select;
    }

    function chosenScript() {
        const select = byId('dlg-script');
        if (select.selectedIndex < 0) {
            window.alert('Please select a trigger script.');
            return null;
        }
        return select.value;
    }

    function openEventTrigger(record, scripts) {
        const r = record || {};
        const source = TRIGGER_SOURCES.includes(r.source) ? r.source : 'NETWORK';
        const sourceList =
            choiceList('dlg-source', TRIGGER_SOURCES.map((s) => ({value: s, text: s})), source);
        const numberRow =
            field('Trigger Number:', numberInput('dlg-number', r.number || 0, 0, 65535));
        const timeRow = element('div', {className: 'field'}, [
            element('span', {className: 'label', textContent: 'Trigger Time:'}),
            element(
                'div', {className: 'time-row'},
                [
                    digitsInput('dlg-hh', r.hh > 0 ? r.hh : 0, 23),
                    element('span', {className: 'sep', textContent: ':'}),
                    digitsInput('dlg-mm', r.mm > 0 ? r.mm : 0, 59),
                ]),
        ]);
        const showPage = () => {
            const clock = sourceList.value === 'CLOCK';
            numberRow.hidden = clock;
            timeRow.hidden = !clock;
        };
        sourceList.addEventListener('change', showPage);
        showPage();
        const fields = [
            field('Trigger Script:', scriptList(scripts, r.script)),
            field('Trigger Source:', sourceList), numberRow, timeRow
        ];
        open(record ? 'Modify Event Trigger' : 'Create Event Trigger', fields, saveActions(() => {
                 const script = chosenScript();
                 if (script === null)
                     return;
                 const body = {
                     verb: record ? 'modify-local' : 'create-local',
                     index: record ? record.index : 0,
                     script,
                     source: byId('dlg-source').value,
                     number: intValue('dlg-number'),
                     hh: intValue('dlg-hh'),
                     mm: intValue('dlg-mm'),
                     ss: 0,
                 };
                 close();
                 hooks.send(body);
             }));
    }

    function openClockTrigger(record, scripts, position) {
        const r = record || {};
        const parts = [
            ['Hours', 'dlg-hh', r.hh, 23],
            ['Minutes', 'dlg-mm', r.mm, 59],
            ['Seconds', 'dlg-ss', r.ss, 59],
            ['Frames', 'dlg-ff', r.ff, 29],
        ];
        const fields = [
            field('Trigger Script:', scriptList(scripts, r.script)),
            element(
                'div', {className: 'field-grid four'},
                parts.map(([label, id, value,
                            max]) => field(label, digitsInput(id, value > 0 ? value : 0, max)))),
        ];
        open(record ? 'Modify MIDI Trigger' : 'Create MIDI Trigger', fields, saveActions(() => {
                 const script = chosenScript();
                 if (script === null)
                     return;
                 const body = {
                     verb: record ? 'modify-clock' : 'create-clock',
                     index: record ? position : 0,
                     script,
                     frame: record ? record.frame : 0,
                     hh: intValue('dlg-hh'),
                     mm: intValue('dlg-mm'),
                     ss: intValue('dlg-ss'),
                     ff: intValue('dlg-ff'),
                 };
                 close();
                 hooks.send(body);
             }));
    }

    // ---- pick dialog ------------------------------------------------------

    function openPick(title, names, onChoose) {
        const list = choiceList(
            'pick-list', names.map((name) => ({value: name, text: name})), undefined, 12);
        list.selectedIndex = -1;
        const choose = () => {
            if (list.selectedIndex < 0) {
                window.alert('Please select a file.');
                return;
            }
            const name = list.value;
            close();
            onChoose(name);
        };
        list.addEventListener('dblclick', () => {
            if (list.selectedIndex >= 0)
                choose();
        });
        open(
            title, [list],
            [button('dlg-cancel', 'Cancel', close), button('pick-ok', 'OK', choose, 'primary')]);
    }

    function init(pageHooks) {
        hooks = pageHooks;
        connectOverlay();
    }

    return {init, close, isOpen, openScreen, openEventTrigger, openClockTrigger, openPick};
})();
