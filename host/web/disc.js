// The page's music disc (cd/ beside the page, made by scripts/web-disc): its sheet goes into the
// drive's folder at once, so that the table of contents needs no audio; each sound file is Ogg
// Vorbis in pieces, fetched and decoded a stretch at a time as the drive reads it. Only the
// stretch around the drive's position and the start of the next file are held; what has been
// played is let go.
'use strict';

window.kolibriDisc = (() => {
  const RATE = 44100;
  const AHEAD = 20 * RATE;    // decoded ahead of the drive's position
  const NEXT = 4 * RATE;      // of the next file, once the drive is that near the end of one
  const RETRY_MILLIS = 2000;  // a fetch that failed is tried again after this

  // Ogg pages: each with its granule position and the packets that end on it (a cut made by
  // scripts/web-disc never splits a packet).
  function oggPackets(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const pages = [];
    let at = 0, carry = null;
    while (at < bytes.length) {
      if (at + 27 > bytes.length || view.getUint32(at, true) !== 0x5367674f) {
        throw new Error('not an Ogg page at byte ' + at);
      }
      const granule = Number(view.getBigInt64(at + 6, true));
      const count = bytes[at + 26];
      let body = at + 27 + count;
      const packets = [];
      for (let i = 0; i < count; i++) {
        const lace = bytes[at + 27 + i];
        const part = bytes.subarray(body, body + lace);
        body += lace;
        carry = carry ? concat([carry, part]) : part;
        if (lace < 255) {
          packets.push(carry);
          carry = null;
        }
      }
      if (body > bytes.length) throw new Error('a cut Ogg page');
      pages.push({granule, packets});
      at = body;
    }
    return pages;
  }

  function concat(parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function bits(data, from, n) {
    let v = 0;
    for (let k = 0; k < n; k++) v |= ((data[(from + k) >> 3] >> ((from + k) & 7)) & 1) << k;
    return v >>> 0;
  }

  // The stream's three headers: its channels and rate, its two block sizes and whether each
  // mode uses the long one (the modes close the setup header, so they are read back from its
  // framing bit; the number that fits is the one whose count field agrees).
  function vorbisHeaders(id, comment, setup) {
    const tag = (p, type) => p[0] === type && String.fromCharCode(...p.subarray(1, 7)) === 'vorbis';
    if (!tag(id, 1) || !tag(comment, 3) || !tag(setup, 5)) throw new Error('not a Vorbis stream');
    const channels = id[11];
    const rate = (id[12] | id[13] << 8 | id[14] << 16 | id[15] << 24) >>> 0;
    const sizes = [1 << (id[28] & 15), 1 << (id[28] >> 4)];
    const last = setup.length - 1;
    let top = 7;
    while (top >= 0 && !((setup[last] >> top) & 1)) top--;
    const end = last * 8 + top;
    let count = 0;
    for (let n = 1; n <= 64 && end - 41 * n - 6 >= 0; n++) {
      const at = end - 41 * n;
      if (bits(setup, at + 1, 16) || bits(setup, at + 17, 16)) break;
      if (bits(setup, at - 6, 6) === n - 1) count = n;
    }
    if (!count) throw new Error('no modes in the Vorbis setup');
    const long = [];
    for (let j = 0; j < count; j++) long.push(bits(setup, end - 41 * (count - j), 1));
    let modeBits = 0;
    while ((count - 1) >> modeBits) modeBits++;
    // The decoder's description: the three headers laced as Xiph does.
    const lace = (n) => {
      const out = [];
      for (; n >= 255; n -= 255) out.push(255);
      out.push(n);
      return out;
    };
    const description = concat([new Uint8Array([2, ...lace(id.length), ...lace(comment.length)]),
                                id, comment, setup]);
    return {channels, rate, sizes, long, modeBits, description};
  }

  // The audio packets of a piece with the frame each one's decoding ends at: a page's granule
  // position is where its last packet ends, and a packet adds a quarter of its block and a
  // quarter of the one before.
  function positioned(v, bytes, final) {
    const packets = [], anchors = [];
    for (const page of oggPackets(bytes)) {
      for (const data of page.packets) {
        if (data.length === 0 || (data[0] & 1)) throw new Error('not an audio packet');
        packets.push({data, size: v.sizes[v.long[bits(data, 1, v.modeBits)] ? 1 : 0], end: 0});
      }
      if (page.granule >= 0 && page.packets.length) anchors.push([packets.length - 1, page.granule]);
    }
    // The stream's last page cuts its end short: it places nothing.
    if (final) anchors.pop();
    if (!anchors.length) throw new Error('a piece without a position');
    const [q, g] = anchors[0];
    packets[q].end = g;
    for (let j = q + 1; j < packets.length; j++) {
      packets[j].end = packets[j - 1].end + packets[j - 1].size / 4 + packets[j].size / 4;
    }
    for (let j = q - 1; j >= 0; j--) {
      packets[j].end = packets[j + 1].end - packets[j].size / 4 - packets[j + 1].size / 4;
    }
    for (const [j, granule] of anchors.slice(1)) {
      if (packets[j].end !== granule) throw new Error('the Vorbis packets do not add up to the pages');
    }
    return packets;
  }

  // A decoder's sample in -1..1 as a 16-bit one, as the drive rounds it.
  function sample(v) {
    const s = v * 32768;
    if (s > 32767) return 32767;
    if (s < -32768) return -32768;
    return Math.trunc(s < 0 ? s - 0.5 : s + 0.5);
  }

  function interleave(left, right, out, at) {
    for (let i = 0; i < left.length; i++) {
      out[at + 2 * i] = sample(left[i]);
      out[at + 2 * i + 1] = sample(right[i]);
    }
  }

  // One sound file of the disc: decoded stretches (`blocks`, in order and without gaps) and
  // the decoder that makes more from the pieces that follow them.
  class Stream {
    constructor(disc, file) {
      this.disc = disc;
      this.name = file.name;
      this.frames = file.frames;
      this.pieces = file.pieces;
      this.blocks = [];      // {from, frames, samples: Int16Array, interleaved}
      this.decoder = null;
      this.headers = null;
      this.next = 0;         // the piece fed next
      this.outAt = 0;        // the frame the decoder's next output starts at
      this.sizes = [];       // the frames each packet fed and not yet decoded gives
      this.generation = 0;   // a seek makes what is still on its way stale
      this.busy = false;
      this.retryAt = 0;
      this.whole = !window.AudioDecoder;
      this.placed = false;   // whether a seek has set where the decoding starts
      this.closed = false;   // let go, or not playable in this browser
    }

    heldFrom() { return this.blocks.length ? this.blocks[0].from : this.outAt; }
    heldTo() {
      const b = this.blocks[this.blocks.length - 1];
      return b ? b.from + b.frames : this.outAt;
    }
    // Where the pieces fed so far end.
    fedTo() { return this.next > 0 ? this.pieces[this.next - 1][1] : 0; }

    close() {
      this.closed = true;
      this.generation++;
      this.blocks = [];
      if (this.decoder && this.decoder.state !== 'closed') this.decoder.close();
      this.decoder = null;
    }

    // Copies frames from..from+count as interleaved samples into `out` when they are decoded
    // (silence past the end); false while they are not yet.
    read(from, count, out) {
      const to = Math.min(from + count, this.frames);
      if (from >= to || this.closed) {
        out.fill(0);
        return true;
      }
      if (from < this.heldFrom() || to > this.heldTo()) {
        this.want(from);
        return false;
      }
      out.fill(0);
      for (const b of this.blocks) {
        const a = Math.max(from, b.from), z = Math.min(to, b.from + b.frames);
        if (a < z) out.set(b.samples.subarray((a - b.from) * 2, (z - b.from) * 2), (a - from) * 2);
      }
      // What has been played is let go.
      while (this.blocks.length > 1 && this.blocks[0].from + this.blocks[0].frames <= from) {
        this.blocks.shift();
      }
      this.want(to);
      return true;
    }

    // Makes the decoded stretch reach AHEAD past `at` (or `until`), starting over from the
    // piece that holds `at` when it lies outside what the decoder goes on with.
    want(at, until = at + AHEAD) {
      if (this.closed) return;
      until = Math.min(until, this.frames);
      if (!this.whole && (!this.placed || at < this.heldFrom() ||
                          at > Math.max(this.heldTo(), this.fedTo()) + RATE)) {
        this.seek(at);
      }
      this.pump(until);
    }

    // Drops what is decoded and on its way.
    restart() {
      this.generation++;
      this.blocks = [];
      this.sizes = [];
      if (this.decoder && this.decoder.state !== 'closed') this.decoder.close();
      this.decoder = null;
      this.busy = false;
    }

    seek(at) {
      this.restart();
      this.placed = true;
      // The piece that holds `at`, or the one before when `at` lies in the first packets of
      // its piece, which a fresh decoder does not give back.
      let k = 1;
      while (k < this.pieces.length - 1 && this.pieces[k][1] <= at) k++;
      if (k > 1 && at - this.pieces[k - 1][1] < 4096) k--;
      this.next = k;
      this.outAt = this.pieces[k - 1][1];
    }

    async pump(until) {
      if (this.busy || this.closed || Date.now() < this.retryAt) return;
      if (this.whole ? this.blocks.length : this.fedTo() >= until) return;
      if (!this.whole && this.next >= this.pieces.length) return;
      this.busy = true;
      const generation = this.generation;
      try {
        if (this.whole) await this.decodeWhole(generation);
        else await this.feed(generation);
        if (generation === this.generation) this.busy = false;
      } catch (e) {
        if (generation !== this.generation) return;
        this.busy = false;
        if (e && e.name === 'TypeError' || e && e.network) {
          // The network: tried again a moment later, the drive waiting meanwhile.
          console.warn('cd: ' + (e.message || e));
          this.retryAt = Date.now() + RETRY_MILLIS;
          this.disc.trouble('A CD zenéje most nem tölthető le (' + this.name + '); ' +
                            'a kapcsolat visszatértével folytatódik.');
        } else if (!this.whole) {
          this.fail(e);
        } else {
          this.disc.trouble('A böngésző nem tudja lejátszani a CD zenéjét (' + this.name + ': ' +
                            (e.message || e) + ').');
          this.closed = true;
        }
        return;
      }
      this.disc.trouble(null);
      if (generation === this.generation) this.pump(until);
    }

    piece(k) {
      return this.disc.fetchBytes(this.name + '.' + k, this.pieces[k][0]);
    }

    async feed(generation) {
      if (!this.headers) {
        const head = oggPackets(await this.piece(0)).flatMap((p) => p.packets);
        if (head.length !== 3) throw new Error('the headers of ' + this.name);
        this.headers = vorbisHeaders(head[0], head[1], head[2]);
        if (this.headers.rate !== RATE) throw new Error('a stream at ' + this.headers.rate + ' Hz');
      }
      const k = this.next;
      const packets = positioned(this.headers, await this.piece(k), k === this.pieces.length - 1);
      if (generation !== this.generation) return;
      if (!this.decoder) {
        this.decoder = this.makeDecoder(generation);
        // A fresh decoder gives nothing for its first packet.
        this.outAt = packets[0].end;
        this.sizes = [];
      } else {
        this.sizes.push(packets[0].end - this.pieces[k - 1][1]);
      }
      for (let j = 0; j < packets.length; j++) {
        if (j > 0) this.sizes.push(packets[j].end - packets[j - 1].end);
        this.decoder.decode(new EncodedAudioChunk({
          type: 'key', timestamp: Math.round(packets[j].end * 1e6 / RATE), data: packets[j].data}));
      }
      this.next = k + 1;
    }

    makeDecoder(generation) {
      const h = this.headers;
      const decoder = new AudioDecoder({
        output: (data) => {
          if (generation !== this.generation) {
            data.close();
            return;
          }
          const n = data.numberOfFrames, want = this.sizes.shift();
          const left = new Float32Array(n), right = new Float32Array(n);
          data.copyTo(left, {planeIndex: 0, format: 'f32-planar'});
          data.copyTo(right, {planeIndex: h.channels > 1 ? 1 : 0, format: 'f32-planar'});
          data.close();
          if (n !== want) {
            this.fail(new Error('the decoder gave ' + n + ' frames for a packet of ' + want));
            return;
          }
          this.add(left, right);
        },
        error: (e) => { if (generation === this.generation) this.fail(e); },
      });
      decoder.configure({codec: 'vorbis', sampleRate: h.rate, numberOfChannels: h.channels,
                         description: h.description});
      return decoder;
    }

    // A browser whose decoder does not take the stream decodes each file whole.
    fail(e) {
      console.warn('cd: ' + this.name + ': ' + (e.message || e) + '; decoded whole instead');
      this.restart();
      this.whole = true;
      this.pump(this.frames);
    }

    // Decoded frames at outAt, cut at the stream's end.
    add(left, right) {
      let n = Math.min(left.length, this.frames - this.outAt);
      if (n <= 0) return;
      const samples = new Int16Array(n * 2);
      interleave(left.subarray(0, n), right.subarray(0, n), samples, 0);
      this.blocks.push({from: this.outAt, frames: n, samples});
      this.outAt += n;
    }

    // Without a decoder for the stream: the whole file at once, by the browser's own decoder.
    async decodeWhole(generation) {
      const parts = [];
      for (let k = 0; k < this.pieces.length; k++) parts.push(await this.piece(k));
      const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
      if (!Offline) throw new Error('the browser has no sound decoder');
      const buffer = await new Offline(2, 1, RATE).decodeAudioData(concat(parts).buffer);
      if (generation !== this.generation) return;
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(buffer.numberOfChannels > 1 ? 1 : 0);
      this.outAt = 0;
      this.add(left, right);
    }
  }

  // The disc: the manifest, the streams open (the one read last and the next), the fetches.
  const disc = {
    base: 'cd/',
    files: [],
    streams: new Map(),
    onProgress: null,  // (text or null) what is being fetched, while the drive waits for it
    onTrouble: null,   // (text or null)
    fetcher: null,     // (url, onBytes) => Response, the page's fetch that keeps what it got
    fetching: new Map(),
    waiting: false,
    lastRead: -1,
    previous: -1,

    trouble(text) { if (this.onTrouble) this.onTrouble(text); },

    showProgress() {
      if (!this.onProgress) return;
      if (!this.waiting || !this.fetching.size) {
        this.onProgress(null);
        return;
      }
      let got = 0, all = 0;
      const names = [];
      for (const [url, f] of this.fetching) {
        got += f.got;
        all += f.size;
        names.push(url.replace(/^.*\//, '').replace(/\.ogg\.\d+$/, ''));
      }
      this.onProgress({what: [...new Set(names)].join(', '), got, all});
    },

    async fetchBytes(name, size) {
      const url = this.base + encodeURIComponent(name);
      const entry = {got: 0, size};
      this.fetching.set(url, entry);
      this.showProgress();
      try {
        const response = await this.fetcher(url, (n) => {
          entry.got = n;
          this.showProgress();
        });
        if (!response.ok) throw Object.assign(new Error(url + ': ' + response.status), {network: true});
        return new Uint8Array(await response.arrayBuffer());
      } finally {
        this.fetching.delete(url);
        this.showProgress();
      }
    },

    // The sheet into `folder` and a stand-in for each of its files (sound files empty, the
    // others of their size: the drive lays the disc out from them and reads only the sound);
    // false when the disc is not there.
    async load(folder) {
      let manifest, sheet;
      try {
        const [m, s] = await Promise.all([this.fetcher(this.base + 'disc.json'),
                                          this.fetcher(this.base + 'disc.cue')]);
        if (!m.ok || !s.ok) throw new Error('HTTP ' + (m.ok ? s.status : m.status));
        manifest = await m.json();
        sheet = new Uint8Array(await s.arrayBuffer());
      } catch (e) {
        this.trouble('A CD nem tölthető le (' + (e.message || e) + '): a lejátszó üres ' +
                     'meghajtót lát. Töltse újra a lapot, ha a kapcsolat visszatért.');
        return false;
      }
      // Only plain names in the drive's folder, and lengths that are numbers.
      const plain = (name) => typeof name === 'string' && /^[^/.][^/]*$/.test(name);
      const sound = (f) => Array.isArray(f.pieces) && f.pieces.length > 1 &&
                           Number.isSafeInteger(f.frames) && f.frames > 0 &&
                           f.pieces.every((p) => Array.isArray(p) && Number.isSafeInteger(p[0]) &&
                                                 Number.isSafeInteger(p[1]));
      const data = (f) => !('pieces' in f) && Number.isSafeInteger(f.bytes) && f.bytes >= 0 &&
                          f.bytes <= (1 << 27);
      if (!plain(manifest.sheet) || !Array.isArray(manifest.files)) {
        this.trouble('A CD leírása (cd/disc.json) hibás: a lejátszó üres meghajtót lát.');
        return false;
      }
      this.files = manifest.files.filter((f) => f && plain(f.name) && (sound(f) || data(f)));
      if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
      FS.writeFile(folder + '/' + manifest.sheet, sheet);
      for (const f of this.files) {
        FS.writeFile(folder + '/' + f.name, new Uint8Array(f.pieces ? 0 : f.bytes));
      }
      return true;
    },

    // A sound file of the disc by its path: its handle and length.
    open(path) {
      const name = path.replace(/^.*\//, '');
      const index = this.files.findIndex((f) => f.name === name && f.pieces);
      if (index < 0) return {error: 'not a sound file of the page\'s disc'};
      return {handle: index, frames: this.files[index].frames};
    },

    stream(index) {
      let s = this.streams.get(index);
      if (!s) {
        s = new Stream(this, this.files[index]);
        this.streams.set(index, s);
      }
      return s;
    },

    nextSound(index) {
      for (let i = index + 1; i < this.files.length; i++) if (this.files[i].pieces) return i;
      return -1;
    },

    // Frames from..from+count of sound file `index` into `out` (interleaved 16-bit), or false
    // when they are still on their way.
    read(index, from, count, out) {
      try {
        return this.readFrom(index, from, count, out);
      } catch (e) {
        // Whatever went wrong is silence, not the end of the page.
        console.warn('cd: ' + (e.message || e));
        this.trouble('A CD zenéje nem játszható le (' + (e.message || e) + ').');
        out.fill(0);
        return true;
      }
    },

    readFrom(index, from, count, out) {
      const next = this.nextSound(index);
      // Kept: this file, the next, and the one read before (a read may span two files).
      if (index !== this.lastRead) this.previous = this.lastRead;
      this.lastRead = index;
      for (const [i, s] of this.streams) {
        if (i !== index && i !== next && i !== this.previous) {
          s.close();
          this.streams.delete(i);
        }
      }
      const s = this.stream(index);
      const ok = s.read(from, count, out);
      if (next >= 0 && s.frames - (from + count) < NEXT) this.stream(next).want(0, NEXT);
      this.waiting = !ok;
      this.showProgress();
      return ok;
    },

    // Lets go of every stream (the disc is taken out or a new play starts elsewhere).
    release() {
      for (const s of this.streams.values()) s.close();
      this.streams.clear();
      this.lastRead = this.previous = -1;
    },
  };
  return disc;
})();
