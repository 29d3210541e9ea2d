<?php
// Shared by the router and the command script: where things are and how the database is opened.
declare(strict_types=1);

const VT_ADI = 'merox.sqlite';
// Waiting for a lock held by the web server before a command gives up.
const VT_BEKLEME_MS = 5000;

// A variable the host sets; null when it is missing or empty.
function ortamDegeri(string $ad): ?string
{
    $d = getenv($ad);
    return ($d === false || $d === '') ? null : $d;
}

function yolBirlestir(string ...$parcalar): string
{
    $sonuc = array_shift($parcalar);
    foreach ($parcalar as $p) {
        $sonuc = rtrim($sonuc, '/\\') . DIRECTORY_SEPARATOR . ltrim($p, '/\\');
    }
    return $sonuc;
}

function configYolu(): ?string
{
    return ortamDegeri('MEROX_CONFIG');
}

function depoYolu(): ?string
{
    return ortamDegeri('MEROX_DEPO');
}

function vtYolu(): ?string
{
    $depo = depoYolu();
    return $depo === null ? null : yolBirlestir($depo, VT_ADI);
}

function kuruluMu(): bool
{
    $c = configYolu();
    return $c !== null && is_file($c);
}

// Opens the database; an existing file only unless $olustur.
function vtAc(string $yol, bool $olustur = false): PDO
{
    $secenek = [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION, PDO::ATTR_DEFAULT_FETCH_MODE => PDO::FETCH_ASSOC];
    if (!$olustur && defined('PDO::SQLITE_ATTR_OPEN_FLAGS')) {
        $secenek[PDO::SQLITE_ATTR_OPEN_FLAGS] = PDO::SQLITE_OPEN_READWRITE;
    }
    $vt = new PDO('sqlite:' . $yol, null, null, $secenek);
    $vt->exec('PRAGMA busy_timeout = ' . VT_BEKLEME_MS);
    $vt->exec('PRAGMA foreign_keys = ON');
    return $vt;
}

// One line in the application's own log (depo/logs/merox.log). Never fails towards the caller.
function uygulamaGunlugu(string $mesaj): void
{
    $depo = depoYolu();
    if ($depo === null) {
        return;
    }
    $klasor = yolBirlestir($depo, 'logs');
    if (!is_dir($klasor)) {
        @mkdir($klasor, 0700, true);
    }
    @file_put_contents(yolBirlestir($klasor, 'merox.log'), date('c') . ' ' . $mesaj . "\n", FILE_APPEND | LOCK_EX);
}
